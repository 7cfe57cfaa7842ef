// The seventeen q- colour functions (`COLOR_FUNCTIONS`) over the colour toolkit, and
// `apply_color_function`, which turns a value that calls one into the colour's hex text.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The colour's hex text when the value is a q- colour-function call that yields a colour;
// otherwise the value unchanged. Never fails.
std::string apply_color_function(std::string_view value);

}  // namespace quorvane
