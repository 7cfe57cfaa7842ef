// The colour toolkit: CSS colour texts read into `Color`, RGB <-> HSL conversion in strict
// single precision, the named-colour table, and the hexadecimal writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvane {

// A colour in the three working forms used by the HSL conversions.
struct RgbaFloat {
  float red;
  float green;
  float blue;
  float alpha;
};

// Hue in degrees (0 <= hue < 360 from Color::to_hsla), saturation and lightness in percent.
struct Hsla {
  float hue;
  float saturation;
  float lightness;
  float alpha;
};

struct Color {
  float alpha;  // 0 (transparent) to 1 (opaque)
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  bool has_alpha;  // written with an alpha byte (eight hex digits)

  Hsla to_hsla() const;
  // Hue in degrees (wrapped), saturation and lightness in percent and alpha, each clamped.
  // The result carries an alpha byte exactly when its alpha is not 1.
  static Color from_hsla(float hue, float saturation, float lightness, float alpha);
  // "#rrggbb", or "#rrggbbaa" when has_alpha is set; lower-case digits.
  std::string to_hex_string() const;

  bool operator==(const Color&) const = default;
};

// A component read from the front of a text, with what follows it.
struct ParsedFloat {
  float value;
  std::string_view rest;
};

using NamedColorMap = std::unordered_map<std::string_view, Color>;

// The process-wide NAMED_COLORS map (148 CSS names plus "transparent"), built once on first use.
const NamedColorMap& named_colors();

// Any CSS colour text of the forms #hex, rgb()/rgba(), hsl()/hsla(), hwb() or a colour name.
std::optional<Color> parse_color(std::string_view text);

// Component readers of parse_color.
std::optional<ParsedFloat> parse_css_number(std::string_view text);
std::string_view skip_separator(std::string_view text, bool comma_form);
std::optional<ParsedFloat> parse_alpha(std::string_view text);
std::optional<ParsedFloat> parse_hue(std::string_view text);
std::optional<ParsedFloat> parse_percentage(std::string_view text);
std::optional<ParsedFloat> parse_hwb_percentage(std::string_view text);
std::string double_hex_digit(char digit);

// Hue in degrees (0..360), saturation and lightness as fractions; channels come out in 0..1.
RgbaFloat hsl_to_rgb(float hue, float saturation, float lightness, float alpha);

// Rounds half away from zero, then clamps to 0..255; NaN gives 0.
std::uint8_t to_byte(float value);
// Clamps to low..high; NaN gives low, so a clamped value is always in range.
float clamp_float(float value, float low, float high);

// Removes Unicode White_Space at both ends. Matches UTF-8 byte patterns, so any bytes
// (valid UTF-8 or not) are safe; the toolkit depends on nothing else of the engine.
std::string_view trim_color_white_space(std::string_view text);

}  // namespace quorvane
