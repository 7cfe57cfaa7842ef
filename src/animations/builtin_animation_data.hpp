// The built-in animation templates as compiled into the engine: one constant (key, template)
// row per animation, generated at build time from the CSS files under src/animations/data.
#pragma once

#include <span>
#include <string_view>

namespace quorvane {

struct BuiltinAnimationRow {
  std::string_view key;
  std::string_view text;
};

// The rows in data-file order; the texts live in static storage for the whole process.
std::span<const BuiltinAnimationRow> builtin_animation_rows();

}  // namespace quorvane
