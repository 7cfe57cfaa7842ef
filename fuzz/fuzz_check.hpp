// Helpers shared by the fuzz targets: the input as text, a check that stops the run with a
// message when a property the engine promises does not hold, and a pass-through optimiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "infrastructure/css_optimizer/css_optimizer.hpp"

namespace quorvane::fuzz {

// Hands every text back unchanged; the generator only carries it.
class PassThroughOptimizer : public CssOptimizer {
 public:
  Result<std::string> optimize(std::string_view css) const override { return std::string(css); }
};

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace quorvane::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::quorvane::fuzz::check_failed(#condition, __FILE__, __LINE__))
