// The optimiser interface every style sheet passes through: parse, minify for the
// browser targets, print minified. Holders keep a non-owning reference.
#pragma once

#include <string>
#include <string_view>

#include "core/engine_error.hpp"

namespace quorvane {

class CssOptimizer {
 public:
  virtual ~CssOptimizer() = default;
  // The optimised CSS, or an InvalidInput error with the stage's prefix.
  virtual Result<std::string> optimize(std::string_view css) const = 0;
};

}  // namespace quorvane
