// The q- colour-function handlers and the call reader. The arithmetic is single precision in
// the written order; this file is built with contraction and fast-math off, like the toolkit.
#include "core/css_generator/color_functions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/text.hpp"

namespace quorvane {
namespace {

using Arguments = std::span<const std::string_view>;

// Only `text` is folded, so `lower_word` must already be in lower case: a capital letter in it
// could not match.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accumulates a run of digits, saturating just above `limit`; false when a non-digit is met.
bool read_digits(std::string_view digits, std::int64_t limit, std::int64_t& value) {
  // An empty run is refused, so a lone sign does not read as zero.
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return false;
    // Growth stops once the value has passed the limit, but the loop goes on so that a later
    // non-digit still fails the text. With limit 255, "3000" goes 3, 30, 300 and stays at 300,
    // which the caller's range check refuses. A very long run therefore cannot overflow 64 bits.
    if (value <= limit) value = value * 10 + (c - '0');
  }
  return true;
}

// A missing argument and an unreadable one both come back as none, so handlers with optional
// arguments treat a word that is not a number as if it had been left out.
std::optional<float> number_at(Arguments args, std::size_t index) {
  if (index >= args.size()) return std::nullopt;
  return read_number_argument(args[index]);
}

std::optional<Color> color_at(Arguments args, std::size_t index) {
  if (index >= args.size()) return std::nullopt;
  return parse_color(args[index]);
}

// The HSL-based handlers change one of H, S, L, A and rebuild through Color::from_hsla.
Color rebuild(const Hsla& hsla) { return Color::from_hsla(hsla.hue, hsla.saturation, hsla.lightness, hsla.alpha); }

std::optional<Color> color_fn_grayscale(Arguments args) {
  if (args.size() != 1) return std::nullopt;
  const auto color = color_at(args, 0);
  if (!color) return std::nullopt;
  Hsla hsla = color->to_hsla();
  hsla.saturation = 0.0f;
  return rebuild(hsla);
}

std::optional<Color> color_fn_complement(Arguments args) {
  if (args.size() != 1) return std::nullopt;
  const auto color = color_at(args, 0);
  if (!color) return std::nullopt;
  Hsla hsla = color->to_hsla();
  // The sum is not wrapped here: a hue of 270 reaches from_hsla as 450, the same angle as 90.
  hsla.hue = hsla.hue + 180.0f;
  return rebuild(hsla);
}

std::optional<Color> color_fn_invert(Arguments args) {
  if (args.empty()) return std::nullopt;
  const auto color = color_at(args, 0);
  if (!color) return std::nullopt;
  float w = 1.0f;
  // Without a readable weight w stays 1, a full inversion. A weight of 25 gives w = 0.25, so a
  // channel of 200 becomes 55 * 0.25 + 200 * 0.75 = 163.75 before to_byte.
  if (const auto weight = number_at(args, 1)) w = *weight / 100.0f;
  const auto invert = [w](std::uint8_t channel) {
    const float c = static_cast<float>(channel);
    return to_byte((255.0f - c) * w + c * (1.0f - w));
  };
  const float alpha = clamp_float(color->alpha, 0.0f, 1.0f);
  return Color{alpha, invert(color->red), invert(color->green), invert(color->blue),
               color->has_alpha || color->alpha != 1.0f};
}

std::optional<Color> color_fn_mix(Arguments args) {
  if (args.size() != 3) return std::nullopt;
  const auto first = color_at(args, 0);
  const auto second = color_at(args, 1);
  const auto weight = number_at(args, 2);
  if (!first || !second || !weight) return std::nullopt;
  // The weight is the share of the first colour.
  const float w = *weight < 0.0f ? 0.0f : std::fmin(*weight, 100.0f) / 100.0f;
  // By here w lies within 0..1, even for a "nan" weight: fmin picks its other operand, so that
  // counts as 100. At weight 25, channels 200 and 100 mix to 100 * 0.75 + 200 * 0.25 = 125.
  const auto mix = [w](std::uint8_t c1, std::uint8_t c2) {
    return to_byte(static_cast<float>(c2) * (1.0f - w) + static_cast<float>(c1) * w);
  };
  const float mixed_alpha = second->alpha * (1.0f - w) + first->alpha * w;
  return Color{clamp_float(mixed_alpha, 0.0f, 1.0f), mix(first->red, second->red), mix(first->green, second->green),
               mix(first->blue, second->blue), first->has_alpha || second->has_alpha || mixed_alpha != 1.0f};
}

std::optional<Color> color_fn_adjust_hue(Arguments args) {
  if (args.size() != 2) return std::nullopt;
  const auto color = color_at(args, 0);
  const auto degrees = number_at(args, 1);
  if (!color || !degrees) return std::nullopt;
  Hsla hsla = color->to_hsla();
  hsla.hue = hsla.hue + *degrees;
  return rebuild(hsla);
}

// Positions are fixed: the colour, the red, green and blue deltas, then the hue, saturation,
// lightness and alpha deltas. The list may stop early, and a word its reader refuses holds its
// place without changing that component.
std::optional<Color> color_fn_adjust_color(Arguments args) {
  if (args.empty()) return std::nullopt;
  const auto color = color_at(args, 0);
  if (!color) return std::nullopt;
  // None and 0 differ here: a delta of 0 keeps the input's channel, while none takes the channel
  // from the HSL rebuild.
  std::optional<std::int32_t> channel_deltas[3];
  for (std::size_t i = 0; i < 3; ++i) {
    if (i + 1 < args.size()) channel_deltas[i] = read_integer_argument(args[i + 1]);
  }
  const Hsla hsla = color->to_hsla();
  const Color rebuilt = Color::from_hsla(hsla.hue + number_at(args, 4).value_or(0.0f),
                                         hsla.saturation + number_at(args, 5).value_or(0.0f),
                                         hsla.lightness + number_at(args, 6).value_or(0.0f),
                                         hsla.alpha + number_at(args, 7).value_or(0.0f));
  // A channel with its own delta starts from the input byte, so HSL deltas given in the same call
  // do not show in that channel.
  const auto adjust = [](std::uint8_t input, std::optional<std::int32_t> delta, std::uint8_t fallback) {
    if (!delta) return fallback;
    // Added in 64 bits because a delta near the 32-bit maximum would overflow; the clamp then
    // turns 200 + 100 into 255.
    const std::int64_t sum = std::int64_t{input} + std::int64_t{*delta};
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(sum, 0, 255));
  };
  return Color{rebuilt.alpha, adjust(color->red, channel_deltas[0], rebuilt.red),
               adjust(color->green, channel_deltas[1], rebuilt.green),
               adjust(color->blue, channel_deltas[2], rebuilt.blue), rebuilt.alpha != 1.0f};
}

// Uses the positions of q-adjust-color, but a given value replaces the old one instead of being
// added.
std::optional<Color> color_fn_change_color(Arguments args) {
  if (args.empty()) return std::nullopt;
  const auto color = color_at(args, 0);
  if (!color) return std::nullopt;
  // "256", "-1" and "12.5" do not read as bytes, so such a position takes the rebuilt channel, as
  // if not given.
  std::optional<std::uint8_t> channels[3];
  for (std::size_t i = 0; i < 3; ++i) {
    if (i + 1 < args.size()) channels[i] = read_byte_argument(args[i + 1]);
  }
  const Hsla hsla = color->to_hsla();
  const Color rebuilt = Color::from_hsla(number_at(args, 4).value_or(hsla.hue),
                                         number_at(args, 5).value_or(hsla.saturation),
                                         number_at(args, 6).value_or(hsla.lightness),
                                         number_at(args, 7).value_or(hsla.alpha));
  return Color{rebuilt.alpha, channels[0].value_or(rebuilt.red), channels[1].value_or(rebuilt.green),
               channels[2].value_or(rebuilt.blue), rebuilt.alpha != 1.0f};
}

// A positive percentage moves v toward top, a negative one toward 0.
float scale(float v, float p, float top) {
  // With top 100, v = 40 goes to 70 at 50 percent and to 20 at -50. Past 100 percent it overshoots
  // (200 gives 160), which is why the saturation, lightness and alpha results are clamped by the
  // caller.
  if (p > 0.0f) return (p / 100.0f) * (top - v) + v;
  return (p / 100.0f) * v + v;
}

// The positions differ from the two handlers above: there is no hue, so saturation, lightness and
// alpha sit at 4, 5 and 6.
std::optional<Color> color_fn_scale_color(Arguments args) {
  if (args.empty()) return std::nullopt;
  const auto color = color_at(args, 0);
  if (!color) return std::nullopt;
  const auto red = number_at(args, 1);
  const auto green = number_at(args, 2);
  const auto blue = number_at(args, 3);
  const auto saturation = number_at(args, 4);
  const auto lightness = number_at(args, 5);
  const auto alpha = number_at(args, 6);

  const Hsla hsla = color->to_hsla();
  const float s = saturation ? clamp_float(scale(hsla.saturation, *saturation, 100.0f), 0.0f, 100.0f)
                             : hsla.saturation;
  const float l = lightness ? clamp_float(scale(hsla.lightness, *lightness, 100.0f), 0.0f, 100.0f)
                            : hsla.lightness;
  const float a = alpha ? clamp_float(scale(hsla.alpha, *alpha, 1.0f), 0.0f, 1.0f) : hsla.alpha;
  const Color base = Color::from_hsla(hsla.hue, s, l, a);
  // The RGB percentages work on the colour rebuilt from the scaled HSL values, not on the input,
  // so both kinds of change build on each other. In q-adjust-color a channel delta starts from the
  // input instead.
  const auto channel = [](std::uint8_t value, std::optional<float> p) {
    if (!p) return value;
    return to_byte(scale(static_cast<float>(value), *p, 255.0f));
  };
  return Color{base.alpha, channel(base.red, red), channel(base.green, green), channel(base.blue, blue),
               a != 1.0f};
}

std::optional<Color> color_fn_rgba(Arguments args) {
  if (args.size() != 2) return std::nullopt;
  const auto color = color_at(args, 0);
  const auto alpha = number_at(args, 1);
  if (!color || !alpha) return std::nullopt;
  const float a = clamp_float(*alpha, 0.0f, 1.0f);
  return Color{a, color->red, color->green, color->blue, color->has_alpha || a != 1.0f};
}

// Shared by lighten/darken and saturate/desaturate: the colour and a number amount.
struct ColorAndAmount {
  Color color;
  // Signed, and in the unit of the handler: points on the 0..100 scale for lightness and
  // saturation, on 0..1 for alpha. A negative amount reverses the effect, so lightening by -10
  // darkens.
  float amount;
};

std::optional<ColorAndAmount> color_and_amount(Arguments args) {
  if (args.size() != 2) return std::nullopt;
  const auto color = color_at(args, 0);
  const auto amount = number_at(args, 1);
  if (!color || !amount) return std::nullopt;
  return ColorAndAmount{*color, *amount};
}

std::optional<Color> color_fn_lighten(Arguments args) {
  const auto in = color_and_amount(args);
  if (!in) return std::nullopt;
  Hsla hsla = in->color.to_hsla();
  // The amount is added as points, not as a share of the distance left: lightness 40 with amount
  // 20 gives 60, where q-scale-color gives 52.
  hsla.lightness = clamp_float(hsla.lightness + in->amount, 0.0f, 100.0f);
  return rebuild(hsla);
}

std::optional<Color> color_fn_darken(Arguments args) {
  const auto in = color_and_amount(args);
  if (!in) return std::nullopt;
  Hsla hsla = in->color.to_hsla();
  hsla.lightness = clamp_float(hsla.lightness - in->amount, 0.0f, 100.0f);
  return rebuild(hsla);
}

std::optional<Color> color_fn_saturate(Arguments args) {
  const auto in = color_and_amount(args);
  if (!in) return std::nullopt;
  Hsla hsla = in->color.to_hsla();
  hsla.saturation = clamp_float(hsla.saturation + in->amount, 0.0f, 100.0f);
  return rebuild(hsla);
}

std::optional<Color> color_fn_desaturate(Arguments args) {
  const auto in = color_and_amount(args);
  if (!in) return std::nullopt;
  Hsla hsla = in->color.to_hsla();
  hsla.saturation = clamp_float(hsla.saturation - in->amount, 0.0f, 100.0f);
  return rebuild(hsla);
}

std::optional<Color> color_fn_opacify(Arguments args) {
  const auto in = color_and_amount(args);
  if (!in) return std::nullopt;
  const Color& c = in->color;
  // Alpha changes without a round trip through HSL, so the RGB bytes come through exactly. Alpha
  // 0.5 with amount 0.7 is held at 1.
  const float alpha = clamp_float(in->amount + c.alpha, 0.0f, 1.0f);
  return Color{alpha, c.red, c.green, c.blue, c.has_alpha || alpha != 1.0f};
}

std::optional<Color> color_fn_transparentize(Arguments args) {
  const auto in = color_and_amount(args);
  if (!in) return std::nullopt;
  const Color& c = in->color;
  const float alpha = clamp_float(c.alpha - in->amount, 0.0f, 1.0f);
  return Color{alpha, c.red, c.green, c.blue, c.has_alpha || alpha != 1.0f};
}

}  // namespace

// Keep the array size in step with the rows: a shorter list would still compile, and its leftover
// rows would have an empty name and a null handler, which a value such as "(1)" would match and
// call. The extern declaration in the header gives this constant external linkage.
constexpr std::array<ColorFunction, 17> COLOR_FUNCTIONS{{
    {"q-grayscale", color_fn_grayscale},
    {"q-complement", color_fn_complement},
    {"q-invert", color_fn_invert},
    {"q-mix", color_fn_mix},
    {"q-adjust-hue", color_fn_adjust_hue},
    {"q-adjust-color", color_fn_adjust_color},
    {"q-change-color", color_fn_change_color},
    {"q-scale-color", color_fn_scale_color},
    {"q-rgba", color_fn_rgba},
    {"q-lighten", color_fn_lighten},
    {"q-darken", color_fn_darken},
    {"q-saturate", color_fn_saturate},
    {"q-desaturate", color_fn_desaturate},
    {"q-opacify", color_fn_opacify},
    {"q-fade-in", color_fn_opacify},
    {"q-transparentize", color_fn_transparentize},
    {"q-fade-out", color_fn_transparentize},
}};

std::optional<float> read_number_argument(std::string_view text) {
  std::string_view word = text;
  bool negative = false;
  // The sign is stripped from a copy for the word checks; `text` keeps it for the number parse
  // below.
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(word, "inf") || equals_ignoring_ascii_case(word, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  if (equals_ignoring_ascii_case(word, "nan")) return std::numeric_limits<float>::quiet_NaN();

  // The toolkit's number token has the same grammar; the end characters rule out the white
  // space it would skip, and an empty rest means the whole text was the number.
  if (text.empty()) return std::nullopt;
  const char front = text.front();
  const char back = text.back();
  if (!(is_digit(front) || front == '+' || front == '-' || front == '.')) return std::nullopt;
  if (!(is_digit(back) || back == '.')) return std::nullopt;
  const auto number = parse_css_number(text);
  // Both ends can look numeric while the middle does not, as in "1x2"; the text left over refuses
  // it.
  if (!number || !number->rest.empty()) return std::nullopt;
  return number->value;
}

std::optional<std::int32_t> read_integer_argument(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // One past the maximum is the magnitude of the minimum, so 2147483648 has to be read in full: it
  // is valid with a minus and refused without.
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  if (!read_digits(text, limit, value)) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::uint8_t> read_byte_argument(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  // The second test is needed because read_digits succeeds on a value over the limit: "256" comes
  // back as 256.
  if (!read_digits(text, 255, value) || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::string apply_color_function(std::string_view value) {
  // The name is everything before the first "(", so the call must open the value: "1px solid
  // q-rgba(...)" finds no row.
  const std::size_t open = value.find('(');
  if (open == std::string_view::npos) return std::string(value);
  const std::size_t close = value.rfind(')');
  if (close == std::string_view::npos || close <= open) return std::string(value);

  // The toolkit's trim, which is safe on bytes that are not UTF-8.
  const std::string_view name = trim_color_white_space(value.substr(0, open));
  const auto row = std::find_if(COLOR_FUNCTIONS.begin(), COLOR_FUNCTIONS.end(),
                                [name](const ColorFunction& f) { return f.name == name; });
  if (row == COLOR_FUNCTIONS.end()) return std::string(value);

  const std::string_view inner = trim_color_white_space(value.substr(open + 1, close - open - 1));
  // Arguments are separated by spaces, not commas. generate_css has already turned underscores
  // into spaces, so "q-mix(red_blue_50)" arrives as "q-mix(red blue 50)", and a colour argument
  // must itself be written without spaces.
  std::vector<std::string_view> arguments = split_text(inner, " ");
  for (std::string_view& argument : arguments) argument = trim_color_white_space(argument);

  const std::optional<Color> color = row->handler(arguments);
  // A wrong argument count or an unreadable required argument ends here: the text goes out as
  // written, with no error raised.
  if (!color) return std::string(value);
  return color->to_hex_string();
}

}  // namespace quorvane
