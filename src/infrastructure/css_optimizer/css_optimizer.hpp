// The optimiser interface every style sheet passes through: parse, minify for the
// browser targets, print minified. Holders keep a non-owning reference.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_error.hpp"
#include "infrastructure/css_optimizer/css_library.hpp"

namespace quorvane {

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
  // A batch of about that many sheets is coming (optimize_all may then be quicker).
  virtual void expect_sheets(std::size_t /*count*/) const {}
  // Each sheet as optimize gives it, in order.
  virtual std::vector<Result<std::string>> optimize_all(std::span<const std::string> sheets) const {
    std::vector<Result<std::string>> out;
    out.reserve(sheets.size());
    for (const std::string& css : sheets) out.push_back(optimize(css));
    return out;
  }
};

}  // namespace quorvane
