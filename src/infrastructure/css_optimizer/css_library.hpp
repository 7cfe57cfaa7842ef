// What the optimiser needs from a CSS library: parse, minify for browser targets and print
// minified, in one call. The Node binding implements it; the core only sees this interface.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/css_optimizer/browser_targets.hpp"

namespace quorvane {

enum class CssStage { Parse, Minify, Print };

// A place in a sheet as the library reports it: lines from 0, columns from 1.
struct CssLocation {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const CssLocation&) const = default;
};

// The stage that failed and the library's description, with the place in the text when
// the library knows it (also written into the text).
struct CssLibraryError {
  CssStage stage;
  std::string text;
  std::optional<CssLocation> location = std::nullopt;
};

// Sheets handed over one at a time and their results taken back in the same order. A queue may
// minify several at once, on other threads, while the caller goes on; it ends that work when
// destroyed.
class CssMinifyQueue {
 public:
  virtual ~CssMinifyQueue() = default;
  // The text must stay valid until its result has been taken.
  virtual void push(std::string_view css) = 0;
  // The result of the oldest sheet not taken yet, as minify gives it; there must be one.
  virtual std::expected<std::string, CssLibraryError> take() = 0;
};

class CssLibrary {
 public:
  virtual ~CssLibrary() = default;
  // Parses the sheet without error recovery, minifies it for the targets with no unused
  // symbols, and gives the minified text alone.
  virtual std::expected<std::string, CssLibraryError> minify(std::string_view css,
                                                              const BrowserTargets& targets) const = 0;
  // A queue for a run of about that many sheets. This one minifies each sheet when it is taken.
  virtual std::unique_ptr<CssMinifyQueue> minify_queue(std::size_t count, const BrowserTargets& targets) const;
};

// The queue that minifies each sheet on the calling thread when its result is taken.
class SerialMinifyQueue final : public CssMinifyQueue {
 public:
  // Both are borrowed and must outlive the queue.
  SerialMinifyQueue(const CssLibrary& library, const BrowserTargets& targets) : library_(&library), targets_(&targets) {}
  void push(std::string_view css) override { pending_.push_back(css); }
  std::expected<std::string, CssLibraryError> take() override {
    const std::string_view css = pending_.front();
    pending_.pop_front();
    return library_->minify(css, *targets_);
  }

 private:
  const CssLibrary* library_;
  const BrowserTargets* targets_;
  std::deque<std::string_view> pending_;
};

inline std::unique_ptr<CssMinifyQueue> CssLibrary::minify_queue(std::size_t /*count*/,
                                                                const BrowserTargets& targets) const {
  return std::make_unique<SerialMinifyQueue>(*this, targets);
}

}  // namespace quorvane
