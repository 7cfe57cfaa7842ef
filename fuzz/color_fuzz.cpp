// Fuzz target: colour texts through the toolkit's reader and the q- colour functions,
// both as the whole value and as the arguments of each of the seventeen functions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "color/color.hpp"
#include "core/css_generator/color_functions.hpp"
#include "fuzz_check.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

bool is_hex_colour(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  for (const char c : text.substr(1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void check_color(const Color& color) {
  FUZZ_CHECK(color.alpha >= 0.0f && color.alpha <= 1.0f);
  FUZZ_CHECK(is_hex_colour(color.to_hex_string()));
  const Hsla hsla = color.to_hsla();
  FUZZ_CHECK(hsla.hue >= 0.0f && hsla.hue < 360.0f);
  const Color back = Color::from_hsla(hsla.hue, hsla.saturation, hsla.lightness, hsla.alpha);
  FUZZ_CHECK(is_hex_colour(back.to_hex_string()));
}

void check_applied(std::string_view value) {
  const std::string result = apply_color_function(value);
  FUZZ_CHECK(result == value || is_hex_colour(result));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  // The toolkit's reader promises to take any bytes.
  const std::string_view trimmed = trim_color_white_space(text);
  FUZZ_CHECK(trimmed.size() <= text.size());
  if (const auto color = parse_color(text)) check_color(*color);

  if (!is_valid_utf8(text)) return 0;  // values come from UTF-8 class tokens
  check_applied(text);
  for (const ColorFunction& function : COLOR_FUNCTIONS) {
    std::string call(function.name);
    call += '(';
    call += text;
    call += ')';
    check_applied(call);
  }

  (void)read_number_argument(text);
  (void)read_integer_argument(text);
  (void)read_byte_argument(text);
  if (const auto number = parse_css_number(text)) {
    const float v = number->value;
    const Color color = Color::from_hsla(v, v, v, v);
    FUZZ_CHECK(color.alpha >= 0.0f && color.alpha <= 1.0f);
    FUZZ_CHECK(is_hex_colour(color.to_hex_string()));
  }
  return 0;
}
