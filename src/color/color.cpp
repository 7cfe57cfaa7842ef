// The colour toolkit's parser, HSL conversions and writer. Every float operation is single
// precision in the written order; this file is built with contraction and fast-math off.
#include "color/color.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <system_error>

#include "platform/unicode.hpp"

namespace quorvane {
namespace {

// The thirds of a turn: hsl_to_rgb shifts red and blue by one third either way from green, and
// hsl_channel ends its falling ramp at two thirds.
constexpr float ONE_THIRD = 0.33333334f;
constexpr float TWO_THIRDS = 0.6666667f;
// 180 divided by the single-precision pi, computed in single precision.
constexpr float DEGREES_PER_RADIAN = 57.2957763671875f;
// 400 gradians make a full turn of 360 degrees.
constexpr float DEGREES_PER_GRADIAN = 0.9f;
// Single-precision machine epsilon, the achromatic and hue-branch tolerance.
constexpr float EPSILON = 0x1p-23f;

// The colour is packed as 0xRRGGBB, and build_named_colors takes it apart by shifting.
struct NamedColorRow {
  std::string_view name;
  std::uint32_t rgb;
};

// CSS Color Level 4 named colours in alphabetical order.
constexpr std::array<NamedColorRow, 148> CSS_NAMED_COLORS{{
    {"aliceblue", 0xf0f8ff},      {"antiquewhite", 0xfaebd7},  {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},     {"azure", 0xf0ffff},         {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},         {"black", 0x000000},         {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},           {"blueviolet", 0x8a2be2},    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},      {"cadetblue", 0x5f9ea0},     {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},      {"coral", 0xff7f50},         {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},       {"crimson", 0xdc143c},       {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},       {"darkcyan", 0x008b8b},      {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},       {"darkgreen", 0x006400},     {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},      {"darkmagenta", 0x8b008b},   {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},     {"darkorchid", 0x9932cc},    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},     {"darkseagreen", 0x8fbc8f},  {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},  {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},     {"deeppink", 0xff1493},      {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},        {"dimgrey", 0x696969},       {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},      {"floralwhite", 0xfffaf0},   {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},        {"gainsboro", 0xdcdcdc},     {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},           {"goldenrod", 0xdaa520},     {"gray", 0x808080},
    {"green", 0x008000},          {"greenyellow", 0xadff2f},   {"grey", 0x808080},
    {"honeydew", 0xf0fff0},       {"hotpink", 0xff69b4},       {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},         {"ivory", 0xfffff0},         {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},       {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},   {"lightblue", 0xadd8e6},     {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},      {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},     {"lightgrey", 0xd3d3d3},     {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},    {"lime", 0x00ff00},          {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},          {"magenta", 0xff00ff},       {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},  {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},   {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},   {"mintcream", 0xf5fffa},     {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},       {"navajowhite", 0xffdead},   {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},        {"olive", 0x808000},         {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},         {"orangered", 0xff4500},     {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},  {"palegreen", 0x98fb98},     {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},  {"papayawhip", 0xffefd5},    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},           {"pink", 0xffc0cb},          {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},     {"purple", 0x800080},        {"rebeccapurple", 0x663399},
    {"red", 0xff0000},            {"rosybrown", 0xbc8f8f},     {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},    {"salmon", 0xfa8072},        {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},       {"seashell", 0xfff5ee},      {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},         {"skyblue", 0x87ceeb},       {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},      {"slategrey", 0x708090},     {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},    {"steelblue", 0x4682b4},     {"tan", 0xd2b48c},
    {"teal", 0x008080},           {"thistle", 0xd8bfd8},       {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},      {"violet", 0xee82ee},        {"wheat", 0xf5deb3},
    {"white", 0xffffff},          {"whitesmoke", 0xf5f5f5},    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

NamedColorMap build_named_colors() {
  NamedColorMap map;
  // One more than the table, for "transparent", which has no row because it needs an alpha.
  map.reserve(CSS_NAMED_COLORS.size() + 1);
  for (const NamedColorRow& row : CSS_NAMED_COLORS) {
    // The cast to eight bits drops the higher channels, so no mask is needed: 0xff7f50 >> 8 is
    // 0xff7f, which becomes 0x7f.
    map.emplace(row.name, Color{1.0f, static_cast<std::uint8_t>(row.rgb >> 16),
                                static_cast<std::uint8_t>(row.rgb >> 8),
                                static_cast<std::uint8_t>(row.rgb), false});
  }
  // The alpha flag is set here, so this colour is written with eight digits, as #00000000.
  map.emplace("transparent", Color{0.0f, 0, 0, 0, true});
  return map;
}

// Byte length of a White_Space character that ends exactly at end, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  // White_Space characters take one to three bytes in UTF-8. The length found must equal len, so
  // that a character starting there but ending elsewhere is not accepted. For U+2003 (E2 80 83)
  // only len 3 matches.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (white_space_length_at(s, end - len) == len) return len;
  }
  return 0;
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t len = white_space_length_at(s, pos);
    if (len == 0) break;
    pos += len;
  }
  return s.substr(pos);
}

std::string_view trim(std::string_view s) {
  // The front goes first, so text of nothing but white space is already empty when the loop from
  // the back begins.
  s = trim_start(s);
  std::size_t end = s.size();
  while (end > 0) {
    const std::size_t len = white_space_before(s, end);
    if (len == 0) break;
    end -= len;
  }
  return s.substr(0, end);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes only A to Z, so the bytes of multi-byte characters and the length of the text stay as
// they are.
char to_lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Tests the first four characters only, in either case; what follows them is left to the caller.
bool starts_with_none(std::string_view s) {
  if (s.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (to_lower_ascii(s[i]) != "none"[i]) return false;
  }
  return true;
}

// Returns 0 when pos is at the end, so callers may ask just past a final "." or "e".
std::size_t count_digits(std::string_view s, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < s.size() && is_digit(s[pos + n])) ++n;
  return n;
}

// The value of a validated decimal text whose conversion left the float range: infinity when
// its magnitude is large, zero when it is tiny. `mantissa` holds digits and at most one '.'.
float out_of_range_value(std::string_view mantissa, std::string_view exponent_digits, bool negative,
                         bool negative_exponent) {
  long long exponent = 0;
  for (char c : exponent_digits) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > 1000000) break;  // saturate: far beyond any float magnitude
  }
  if (negative_exponent) exponent = -exponent;
  // Decimal exponent of the leading non-zero digit.
  const std::size_t point = mantissa.find('.');
  // A mantissa without a point is all integer part.
  const std::size_t int_len = point == std::string_view::npos ? mantissa.size() : point;
  long long lead = 0;
  bool found = false;
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.' || mantissa[i] == '0') continue;
    // The power of ten of this digit: in "250.5" the 2 gives 3 - 0 - 1 = 2, and in "0.004" the 4
    // stands at index 4 with int_len 1, giving -3.
    lead = i < int_len ? static_cast<long long>(int_len - i) - 1 : -static_cast<long long>(i - int_len);
    found = true;
    break;
  }
  // The conversion has already failed as out of range, so the sign of the total exponent is enough
  // to tell the two cases apart: 1e39 gives 39 and infinity, 1e-50 gives -50 and zero. A mantissa
  // of zeros stays zero whatever the exponent.
  const float magnitude = (found && lead + exponent > 0) ? HUGE_VALF : 0.0f;
  return negative ? -magnitude : magnitude;
}

// Reads a hexadecimal byte from two characters: two hex digits, or "+" and one hex digit.
std::optional<std::uint8_t> hex_pair(std::string_view pair) {
  std::string_view digits = pair;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + d;
  }
  // Callers pass two characters, so the value is at most 255 and the cast loses nothing.
  return static_cast<std::uint8_t>(value);
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes the digits without "#". Lengths other than 3, 4, 6 and 8 give no colour.
std::optional<Color> parse_hex(std::string_view digits) {
  if (digits.size() == 3 || digits.size() == 4) {
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < digits.size(); ++i) {
      // This test has to come before the next line, which dereferences the result of hex_pair
      // without checking it.
      if (!is_hex_digit(digits[i])) return std::nullopt;
      // Each short digit stands for a doubled one, so "f80" gives ff, 88 and 00. The temporary
      // string lives until the end of the statement, long enough for the view that hex_pair takes.
      bytes[i] = *hex_pair(double_hex_digit(digits[i]));
    }
    const bool with_alpha = digits.size() == 4;
    return Color{with_alpha ? static_cast<float>(bytes[3]) / 255.0f : 1.0f, bytes[0], bytes[1], bytes[2],
                 with_alpha};
  }
  if (digits.size() == 6 || digits.size() == 8) {
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    // Runs three or four times; both lengths are even, so each slice has exactly two characters.
    for (std::size_t i = 0; i * 2 < digits.size(); ++i) {
      const auto byte = hex_pair(digits.substr(i * 2, 2));
      if (!byte) return std::nullopt;
      bytes[i] = *byte;
    }
    // The flag follows the number of digits and not the alpha's value, so "#ff0000ff" is still
    // written with eight digits although it is opaque.
    const bool with_alpha = digits.size() == 8;
    return Color{with_alpha ? static_cast<float>(bytes[3]) / 255.0f : 1.0f, bytes[0], bytes[1], bytes[2],
                 with_alpha};
  }
  return std::nullopt;
}

float wrap_hue(float hue) {
  // fmod keeps the sign of its first argument, so a negative hue needs one more turn: -30 stays
  // -30 and becomes 330, while 720 becomes 0.
  float h = std::fmod(hue, 360.0f);
  if (h < 0.0f) h = h + 360.0f;
  return h;
}

// The inner text of a functional form: the text must end with ")" after its prefix.
std::optional<std::string_view> functional_inner(std::string_view text, std::string_view prefix) {
  // The size test also keeps the subtraction below from wrapping. "rgb()" passes with an empty
  // inner text, which the form parsers then refuse.
  if (text.size() <= prefix.size() || text.back() != ')') return std::nullopt;
  return trim(text.substr(prefix.size(), text.size() - prefix.size() - 1));
}

// Remembers whether an alpha was written at all, because a written alpha of 1 still has to show in
// the output.
struct AlphaPart {
  float alpha;
  bool given;
};

// The optional trailing alpha of a functional form, introduced by "," or "/".
std::optional<AlphaPart> parse_alpha_part(std::string_view rest, bool comma_form) {
  rest = trim(rest);
  if (rest.empty()) return AlphaPart{1.0f, false};
  // The separator is required here, unlike in skip_separator: in "rgb(1 2 3 0.5)" the leftover
  // "0.5" makes the whole colour invalid.
  if (rest[0] != (comma_form ? ',' : '/')) return std::nullopt;
  rest = skip_separator(rest, comma_form);
  if (const auto alpha = parse_alpha(rest)) {
    // Nothing may follow the alpha but white space.
    if (!trim(alpha->rest).empty()) return std::nullopt;
    return AlphaPart{alpha->value, true};
  }
  if (starts_with_none(rest) && trim(rest.substr(4)).empty()) return AlphaPart{1.0f, true};
  return std::nullopt;
}

Color with_alpha(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const AlphaPart& part) {
  const float alpha = clamp_float(part.alpha, 0.0f, 1.0f);
  // A written alpha sets the flag even when it is 1, so "rgb(1 2 3 / 1)" gives an eight-digit text
  // and "rgb(1 2 3)" a six-digit one.
  return Color{alpha, red, green, blue, part.given || alpha != 1.0f};
}

std::optional<Color> parse_rgb_form(std::string_view inner) {
  // One comma anywhere puts the whole text in the comma form, so mixed separators such as "rgb(1,
  // 2 3)" fail at the missing comma.
  const bool comma_form = inner.find(',') != std::string_view::npos;
  std::uint8_t channels[3];
  std::string_view rest = inner;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      const std::string_view next = skip_separator(rest, comma_form);
      // The rest of the previous channel has no leading white space left, so skip_separator can
      // only have shortened it by a comma. Equal sizes therefore mean that the comma is missing.
      if (comma_form && next.size() == rest.size()) return std::nullopt;
      rest = next;
    }
    const auto number = parse_css_number(rest);
    if (!number) return std::nullopt;
    rest = number->rest;
    if (!rest.empty() && rest[0] == '%') {
      // The percentage is not clamped here because to_byte limits the result: 50% gives 127.5 and
      // so 128, and 120% gives 255.
      const float v = number->value / 100.0f;
      channels[i] = to_byte(v * 255.0f);
      rest = trim_start(rest.substr(1));
    } else {
      channels[i] = to_byte(clamp_float(number->value, 0.0f, 255.0f));
    }
  }
  const auto alpha = parse_alpha_part(rest, comma_form);
  if (!alpha) return std::nullopt;
  return with_alpha(channels[0], channels[1], channels[2], *alpha);
}

// In the comma form a component must be followed by ","; it and the white space after go.
std::optional<std::string_view> after_comma(std::string_view rest, bool comma_form) {
  // In the space form there is nothing to remove; the next parser trims the white space itself.
  if (!comma_form) return rest;
  rest = trim_start(rest);
  if (rest.empty() || rest[0] != ',') return std::nullopt;
  return trim_start(rest.substr(1));
}

std::optional<Color> parse_hsl_form(std::string_view inner) {
  const bool comma_form = inner.find(',') != std::string_view::npos;
  const auto hue = parse_hue(inner);
  if (!hue) return std::nullopt;
  auto rest = after_comma(hue->rest, comma_form);
  if (!rest) return std::nullopt;
  const auto saturation = parse_percentage(*rest);
  if (!saturation) return std::nullopt;
  rest = after_comma(saturation->rest, comma_form);
  if (!rest) return std::nullopt;
  const auto lightness = parse_percentage(*rest);
  if (!lightness) return std::nullopt;
  const auto alpha = parse_alpha_part(lightness->rest, comma_form);
  if (!alpha) return std::nullopt;

  // The parsers return values without limiting them, so hue, saturation and lightness are brought
  // into range here. hsl_channel corrects its position by one turn at most and relies on the
  // wrapped hue.
  const RgbaFloat rgb = hsl_to_rgb(wrap_hue(hue->value), clamp_float(saturation->value, 0.0f, 1.0f),
                                   clamp_float(lightness->value, 0.0f, 1.0f), alpha->alpha);
  return with_alpha(to_byte(rgb.red * 255.0f), to_byte(rgb.green * 255.0f), to_byte(rgb.blue * 255.0f),
                    *alpha);
}

std::optional<Color> parse_hwb_form(std::string_view inner) {
  // This form has no comma variant, hence also the fixed false for the alpha part, which must then
  // begin with "/".
  if (inner.find(',') != std::string_view::npos) return std::nullopt;
  const auto hue = parse_hue(inner);
  if (!hue) return std::nullopt;
  const auto whiteness = parse_hwb_percentage(hue->rest);
  if (!whiteness) return std::nullopt;
  const auto blackness = parse_hwb_percentage(whiteness->rest);
  if (!blackness) return std::nullopt;
  const auto alpha = parse_alpha_part(blackness->rest, false);
  if (!alpha) return std::nullopt;

  float w = clamp_float(whiteness->value, 0.0f, 1.0f);
  float b = clamp_float(blackness->value, 0.0f, 1.0f);
  const float sum = w + b;
  // When white and black together exceed the whole, they are scaled to a sum of 1 and the hue
  // drops out: 80% and 40% become about 0.667 and 0.333, a grey of 170.
  if (sum > 1.0f) {
    w = w / sum;
    b = b / sum;
  }
  // Full saturation at half lightness gives the pure hue with channels from 0 to 1. It is then
  // scaled by the share k that white and black leave over, and the white is added. Hue 0 with 20%
  // of each has k = 0.6, so red is 0.8 or 204, and green and blue are 0.2 or 51.
  const RgbaFloat pure = hsl_to_rgb(wrap_hue(hue->value), 1.0f, 0.5f, 1.0f);
  const float k = (1.0f - w) - b;
  return with_alpha(to_byte((pure.red * k + w) * 255.0f), to_byte((pure.green * k + w) * 255.0f),
                    to_byte((pure.blue * k + w) * 255.0f), *alpha);
}

// One channel of the HSL conversion at position t, a fraction of a turn; p is the lowest and q the
// highest value a channel takes. One correction by a full turn is enough, since the caller shifts
// a wrapped hue by no more than a third.
float hsl_channel(float t, float p, float q) {
  if (t < 0.0f) {
    t = t + 1.0f;
  } else if (t > 1.0f) {
    t = t - 1.0f;
  }
  // Over the turn the channel climbs from p to q in the first sixth, holds q until one half, falls
  // back to p by two thirds and stays there. The tests must run in this order, as each one assumes
  // the earlier ones failed.
  if (6.0f * t < 1.0f) return ((q - p) * 6.0f) * t + p;
  if (t + t < 1.0f) return q;
  if (3.0f * t < 2.0f) return ((TWO_THIRDS - t) * (q - p)) * 6.0f + p;
  return p;
}

}  // namespace

std::string_view trim_color_white_space(std::string_view text) { return trim(text); }

const NamedColorMap& named_colors() {
  // Built on the first call; C++ makes other threads wait for that to finish, and the reference
  // stays good until the program ends.
  static const NamedColorMap map = build_named_colors();
  return map;
}

std::uint8_t to_byte(float value) {
  // std::round takes halves away from zero, so 127.5 becomes 128.
  const float rounded = std::round(value);
  // Written as a negation so that NaN gives 0 as well. Both limits must be applied before the
  // cast, which is undefined for a float outside the byte's range.
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 255.0f) return 255;
  return static_cast<std::uint8_t>(rounded);
}

float clamp_float(float value, float low, float high) {
  // Negated for the same reason as in to_byte: NaN fails the comparison and comes back as low.
  if (!(value >= low)) return low;
  if (value > high) return high;
  return value;
}

// Finds the extent of the number by hand and lets from_chars convert just that part. The scan also
// keeps out "inf" and "nan", which from_chars would accept, because they have no digits.
std::optional<ParsedFloat> parse_css_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::size_t pos = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    pos = 1;
  }
  const std::size_t mantissa_start = pos;
  const std::size_t int_digits = count_digits(text, pos);
  pos += int_digits;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t frac_digits = count_digits(text, pos + 1);
    // Digits on one side of the point are enough, so ".5" and "5." are both numbers. A lone "." is
    // not consumed, and the test below then refuses it.
    if (int_digits > 0 || frac_digits > 0) pos += 1 + frac_digits;
  }
  if (pos == mantissa_start) return std::nullopt;
  const std::size_t mantissa_end = pos;
  std::string_view exponent_digits;
  bool negative_exponent = false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t exp_pos = pos + 1;
    if (exp_pos < text.size() && (text[exp_pos] == '+' || text[exp_pos] == '-')) {
      negative_exponent = text[exp_pos] == '-';
      ++exp_pos;
    }
    const std::size_t exp_digits = count_digits(text, exp_pos);
    // An "e" with no digits after it makes the whole text invalid and is not handed back as the
    // start of a unit, so "2em" is no number.
    if (exp_digits == 0) return std::nullopt;
    exponent_digits = text.substr(exp_pos, exp_digits);
    pos = exp_pos + exp_digits;
  }

  // from_chars takes no leading "+", so the number starts at the mantissa or at its "-".
  const std::size_t convert_start = negative ? 0 : mantissa_start;
  const char* first = text.data() + convert_start;
  const char* last = text.data() + pos;
  float value = 0.0f;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars leaves value untouched when the number is out of range, so the limit value has to
  // be worked out separately.
  if (result.ec == std::errc::result_out_of_range) {
    value = out_of_range_value(text.substr(mantissa_start, mantissa_end - mantissa_start), exponent_digits,
                               negative, negative_exponent);
  } else if (result.ec != std::errc() || result.ptr != last) {
    return std::nullopt;
  }
  // The rest starts at a visible character or is empty; callers depend on this when they look at
  // rest[0] for "%", a comma or a unit.
  return ParsedFloat{value, trim_start(text.substr(pos))};
}

// The separator is optional here: without one only the leading white space goes. A caller that
// requires it has to check for itself, as parse_rgb_form does by comparing sizes.
std::string_view skip_separator(std::string_view text, bool comma_form) {
  text = trim_start(text);
  if (!text.empty() && text[0] == (comma_form ? ',' : '/')) return trim_start(text.substr(1));
  return text;
}

std::optional<ParsedFloat> parse_alpha(std::string_view text) {
  auto number = parse_css_number(text);
  if (!number) return std::nullopt;
  if (!number->rest.empty() && number->rest[0] == '%') {
    number->value = number->value / 100.0f;
    number->rest = trim_start(number->rest.substr(1));
  }
  // Clamped only after the division by 100; the other way round, 50% would first be cut to 1 and
  // end as 0.01.
  number->value = clamp_float(number->value, 0.0f, 1.0f);
  return number;
}

std::optional<ParsedFloat> parse_percentage(std::string_view text) {
  text = trim(text);
  // "none" counts as zero. The rest may still begin with white space, which the callers' next
  // steps trim.
  if (starts_with_none(text)) return ParsedFloat{0.0f, text.substr(4)};
  auto number = parse_css_number(text);
  if (!number) return std::nullopt;
  // Without "%" the number is taken as a fraction already, so "0.5" and "50%" give the same value.
  // The result is not clamped.
  if (!number->rest.empty() && number->rest[0] == '%') {
    number->value = number->value / 100.0f;
    number->rest = trim_start(number->rest.substr(1));
  }
  return number;
}

std::optional<ParsedFloat> parse_hwb_percentage(std::string_view text) { return parse_percentage(text); }

std::optional<ParsedFloat> parse_hue(std::string_view text) {
  text = trim(text);
  if (starts_with_none(text)) return ParsedFloat{0.0f, text.substr(4)};
  const auto number = parse_css_number(text);
  if (!number) return std::nullopt;
  const float n = number->value;
  const std::string_view rest = number->rest;
  // Units are matched in lower case, which parse_color ensures by lowering the text first. All are
  // turned into degrees: 100grad gives 90 and 0.5turn gives 180. The result may lie outside one
  // turn until wrap_hue is applied.
  if (rest.starts_with("deg")) return ParsedFloat{n, rest.substr(3)};
  if (rest.starts_with("grad")) return ParsedFloat{n * DEGREES_PER_GRADIAN, rest.substr(4)};
  if (rest.starts_with("rad")) return ParsedFloat{n * DEGREES_PER_RADIAN, rest.substr(3)};
  if (rest.starts_with("turn")) return ParsedFloat{n * 360.0f, rest.substr(4)};
  if (rest.empty()) return ParsedFloat{n, rest};
  // A character that could begin a unit name here means an unknown unit, as in "120px", and the
  // hue is refused. Others, such as a comma or a digit, belong to what follows and are left in the
  // rest.
  if (is_ascii_letter(rest[0]) || rest[0] == '-' || rest[0] == '_') return std::nullopt;
  return ParsedFloat{n, rest};
}

std::string double_hex_digit(char digit) { return std::string(2, digit); }

std::optional<Color> parse_color(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (text[0] == '#') {
    // A "#" text that is not a hexadecimal colour is not a name either.
    const std::size_t digits = text.find_first_not_of('#');
    // Every leading "#" is skipped, so "##fff" reads like "#fff"; a text of only "#" becomes
    // empty, and parse_hex refuses it.
    return parse_hex(digits == std::string_view::npos ? std::string_view{} : text.substr(digits));
  }

  // The lowered copy makes function names, units and colour names match in any case. The views
  // passed to the form parsers point into it, so it has to outlive those calls.
  std::string lower(text);
  for (char& c : lower) c = to_lower_ascii(c);
  const std::string_view view = lower;

  std::optional<Color> color;
  // The "(" is part of each prefix, so "rgb(" cannot match the beginning of "rgba(".
  if (view.starts_with("rgb(") || view.starts_with("rgba(")) {
    if (const auto inner = functional_inner(view, view.starts_with("rgb(") ? "rgb(" : "rgba(")) {
      color = parse_rgb_form(*inner);
    }
  } else if (view.starts_with("hsl(") || view.starts_with("hsla(")) {
    if (const auto inner = functional_inner(view, view.starts_with("hsl(") ? "hsl(" : "hsla(")) {
      color = parse_hsl_form(*inner);
    }
  } else if (view.starts_with("hwb(")) {
    if (const auto inner = functional_inner(view, "hwb(")) color = parse_hwb_form(*inner);
  }
  // A functional form that failed to parse goes on to the name lookup, finds nothing there because
  // no name contains "(", and so gives no colour.
  if (color) return color;

  const NamedColorMap& names = named_colors();
  const auto it = names.find(view);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// Expects a hue in degrees within one turn, and saturation and lightness from 0 to 1; alpha is
// passed through unchanged.
RgbaFloat hsl_to_rgb(float hue, float saturation, float lightness, float alpha) {
  const float s = saturation;
  const float l = lightness;
  // q is the highest channel value and p the lowest, with p + q twice the lightness. The two
  // formulas agree at 0.5. Hue 120 at full saturation and half lightness gives q = 1 and p = 0, so
  // green is 1 and the others 0.
  const float q = l <= 0.5f ? (s + 1.0f) * l : (s + l) - (s * l);
  const float p = (l + l) - q;
  const float t0 = hue / 360.0f;
  return RgbaFloat{hsl_channel(t0 + ONE_THIRD, p, q), hsl_channel(t0, p, q), hsl_channel(t0 - ONE_THIRD, p, q),
                   alpha};
}

// The hue comes back in degrees, saturation and lightness as percentages from 0 to 100, the units
// from_hsla takes; hsl_to_rgb wants fractions instead.
Hsla Color::to_hsla() const {
  const float rf = static_cast<float>(red) / 255.0f;
  const float gf = static_cast<float>(green) / 255.0f;
  const float bf = static_cast<float>(blue) / 255.0f;
  const float max = std::fmax(std::fmax(rf, gf), bf);
  const float min = std::fmin(std::fmin(rf, gf), bf);
  const float d = max - min;
  const float l = 0.5f * (max + min);
  float h = 0.0f;
  float s = 0.0f;
  // Greys keep hue and saturation 0. Skipping them also avoids a division by zero, as d is 0 for
  // all of them and the saturation divisor is 0 for black and white.
  if (!(std::fabs(d) < EPSILON)) {
    s = l > 0.5f ? d / ((2.0f - max) - min) : d / (max + min);
    float sector;
    // The hue is counted in sectors of 60 degrees from the strongest channel: red at 0, green at
    // 2, blue at 4. Below red the value is negative and gets a full turn of 6 added. For #ff0080
    // it is about -0.5, so 5.5 and a hue near 330.
    if (std::fabs(max - rf) < EPSILON) {
      sector = (gf - bf) / d;
      if (gf < bf) sector = sector + 6.0f;
    } else if (std::fabs(max - gf) < EPSILON) {
      sector = (bf - rf) / d + 2.0f;
    } else {
      sector = (rf - gf) / d + 4.0f;
    }
    h = wrap_hue(sector * 60.0f);
  }
  return Hsla{h, s * 100.0f, l * 100.0f, alpha};
}

Color Color::from_hsla(float hue, float saturation, float lightness, float alpha) {
  const float h = wrap_hue(hue);
  // Percentages become the fractions hsl_to_rgb expects; values out of range are limited here,
  // while the hue is wrapped around.
  const float s = clamp_float(saturation / 100.0f, 0.0f, 1.0f);
  const float l = clamp_float(lightness / 100.0f, 0.0f, 1.0f);
  const float a = clamp_float(alpha, 0.0f, 1.0f);
  const RgbaFloat rgb = hsl_to_rgb(h, s, l, a);
  // Only an alpha other than 1 sets the flag, so an opaque result is written with six digits: 120,
  // 100, 50, 1 gives #00ff00.
  return Color{a, to_byte(rgb.red * 255.0f), to_byte(rgb.green * 255.0f), to_byte(rgb.blue * 255.0f),
               a != 1.0f};
}

std::string Color::to_hex_string() const {
  // The flag decides, not the alpha's value. An alpha of 0.5 is 127.5, which rounds to 128 and is
  // written as 80.
  if (has_alpha) {
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", unsigned{red}, unsigned{green}, unsigned{blue},
                       unsigned{to_byte(alpha * 255.0f)});
  }
  return fmt::format("#{:02x}{:02x}{:02x}", unsigned{red}, unsigned{green}, unsigned{blue});
}

}  // namespace quorvane
