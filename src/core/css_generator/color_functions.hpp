// The seventeen q- colour functions (`COLOR_FUNCTIONS`) over the colour toolkit, and
// `apply_color_function`, which turns a value that calls one into the colour's hex text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "color/color.hpp"

namespace quorvane {

// Argument texts in call order to a colour; no colour means the call does not apply.
using ColorFunctionHandler = std::optional<Color> (*)(std::span<const std::string_view> arguments);

struct ColorFunction {
  std::string_view name;  // with its "q-" prefix
  ColorFunctionHandler handler;
};

// The function table: 17 names over 15 handlers (q-opacify/q-fade-in and
// q-transparentize/q-fade-out share one each). The first row with a name wins.
extern const std::array<ColorFunction, 17> COLOR_FUNCTIONS;

// The colour's hex text when the value is a q- colour-function call that yields a colour;
// otherwise the value unchanged. Never fails.
std::string apply_color_function(std::string_view value);

// Argument readers of the handlers. A number is a whole decimal text (or inf, infinity, nan)
// read to the nearest float; an integer fits 32 signed bits; a byte is "+"? digits, 0..255.
std::optional<float> read_number_argument(std::string_view text);
std::optional<std::int32_t> read_integer_argument(std::string_view text);
std::optional<std::uint8_t> read_byte_argument(std::string_view text);

}  // namespace quorvane
