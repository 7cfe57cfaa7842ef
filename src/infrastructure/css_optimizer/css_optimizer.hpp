// The optimiser interface every style sheet passes through: parse, minify for the
// browser targets, print minified. Holders keep a non-owning reference.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_error.hpp"
#include "infrastructure/css_optimizer/css_library.hpp"

namespace quorvane {

// Sheets handed over one at a time and their optimised texts taken back in the same order,
// as optimize gives them; a queue may work on several at once while the caller goes on.
class OptimizeQueue {
 public:
  virtual ~OptimizeQueue() = default;
  // The text must stay valid until its result has been taken.
  virtual void push(std::string_view css) = 0;
  // The result of the oldest sheet not taken yet; there must be one.
  virtual Result<std::string> take() = 0;
};

class CssOptimizer {
 public:
  virtual ~CssOptimizer() = default;
  // The optimised CSS, or an InvalidInput error with the stage's prefix.
  virtual Result<std::string> optimize(std::string_view css) const = 0;
  // The same; on failure `location` is set to the place in `css` when the library gave one.
  virtual Result<std::string> optimize_locating(std::string_view css, std::optional<CssLocation>& location) const {
    location.reset();
    return optimize(css);
  }
  // A queue for a run of about that many sheets. This one optimises each sheet when it is taken.
  virtual std::unique_ptr<OptimizeQueue> optimize_queue(std::size_t count) const;
};

// The queue that optimises each sheet on the calling thread when its result is taken.
class SerialOptimizeQueue final : public OptimizeQueue {
 public:
  // Borrowed; it must outlive the queue.
  explicit SerialOptimizeQueue(const CssOptimizer& optimizer) : optimizer_(&optimizer) {}
  void push(std::string_view css) override { pending_.push_back(css); }
  Result<std::string> take() override {
    const std::string_view css = pending_.front();
    pending_.pop_front();
    return optimizer_->optimize(css);
  }

 private:
  const CssOptimizer* optimizer_;
  std::deque<std::string_view> pending_;
};

inline std::unique_ptr<OptimizeQueue> CssOptimizer::optimize_queue(std::size_t /*count*/) const {
  return std::make_unique<SerialOptimizeQueue>(*this);
}

}  // namespace quorvane
