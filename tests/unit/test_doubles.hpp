// In-process doubles for the unit tests: an optimiser that records what it receives,
// and an output stream that records what is written to it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "driver/output_stream.hpp"
#include "infrastructure/css_optimizer/css_optimizer.hpp"

namespace quorvane::testing_support {

// Hands every text back unchanged and records it; can fail on, or empty, texts holding a marker.
class RecordingOptimizer : public CssOptimizer {
 public:
  Result<std::string> optimize(std::string_view css) const override {
    received.emplace_back(css);
    if (on_call) on_call();
    if (!fail_on.empty() && css.find(fail_on) != std::string_view::npos) {
      return fail(EngineError::invalid_input("Failed to parse CSS: rejected"));
    }
    if (!empty_for.empty() && css.find(empty_for) != std::string_view::npos) return std::string();
    return std::string(css);
  }
  mutable std::vector<std::string> received;
  std::function<void()> on_call;
  std::string fail_on;
  std::string empty_for;
};

// Collects everything written, from any thread; says whether it stands for a terminal.
class RecordingOutput final : public OutputStream {
 public:
  explicit RecordingOutput(bool terminal) : terminal_(terminal) {}
  void write(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ += text;
  }
  bool is_terminal() const override { return terminal_; }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  bool terminal_;
  std::mutex mutex_;
  std::string text_;
};

}  // namespace quorvane::testing_support
