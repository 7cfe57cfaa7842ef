/*
 * Evaluates colour function calls written as CSS values and compares the resulting text exactly.
 * Most tests send rows of value and result through one helper to apply_color_function, so a single
 * string covers finding the call, splitting its arguments, the arithmetic and the hex output. A
 * call that can't be applied has to come back as it was written, which is why many rows hold the
 * same text twice. The last tests go below that level: they fix the order and sharing of the
 * handler table and what the number, integer and byte readers accept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/css_generator/color_functions.hpp"

namespace quorvane {
namespace {

// When result equals value, the text was handed back untouched; a hex result shows that the call
// was evaluated.
struct ApplyCase {
  std::string value;
  std::string result;
};

// Uses EXPECT rather than ASSERT, so one wrong row doesn't hide the ones after it; the trace
// quotes the value that failed.
void expect_apply_cases(const std::vector<ApplyCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("value: \"" + c.value + "\"");
    EXPECT_EQ(apply_color_function(c.value), c.result);
  }
}

// Every handler through a real call; the results are fixed to the last bit of the arithmetic.
TEST(ColorFunctionsTest, WorkedExamples) {
  // For example, #336699 is hue 210, saturation 50, lightness 40. Darkening by 10 gives lightness
  // 30, hence channels 38.25, 76.5 and 114.75, which round to 26, 4d and 73 in hex. The weight of
  // q-mix belongs to the first colour: at 25, red is 63.75 (40) and blue 191.25 (bf). Scaling
  // moves a channel part of the way to its limit: red 51 at 50 percent becomes 51 + 204 / 2 = 153,
  // or 99.
  expect_apply_cases({
      {"q-darken(#336699 10)", "#264d73"},
      {"q-darken(#ff0000 20)", "#990000"},
      {"q-lighten(#336699 10)", "#4080bf"},
      {"q-grayscale(#ff0000)", "#808080"},
      {"q-complement(#ff0000)", "#00ffff"},
      {"q-invert(#336699)", "#cc9966"},
      {"q-invert(#336699 50)", "#808080"},
      {"q-mix(#ff0000 #0000ff 25)", "#4000bf"},
      {"q-adjust-hue(#336699 -30)", "#339999"},
      {"q-adjust-color(#102030 10 -20 5)", "#1a0c35"},
      {"q-adjust-color(#336699 x x x x x 20)", "#6699cc"},
      {"q-change-color(#336699 255)", "#ff6699"},
      {"q-scale-color(#336699 50)", "#996699"},
      {"q-scale-color(#336699 0 0 0 50)", "#1a66b3"},
      {"q-rgba(#ff0000 0.5)", "#ff000080"},
      {"q-fade-out(#000 0.25)", "#000000bf"},
      {"q-opacify(#00000080 0.25)", "#000000c0"},
  });
}

// The name is case-sensitive and must start the value once outer white space is gone, while text
// after the call is dropped. A call inside a call is not evaluated.
TEST(ColorFunctionsTest, CallShape) {
  // Arguments are divided at spaces, so rgb(255,0,0) is one argument but rgb(255 0 0) falls into
  // three pieces and the call is left alone. A doubled space between arguments also stops the
  // call, though white space just inside the parentheses does no harm.
  expect_apply_cases({
      {"red", "red"},
      {"q-darken #fff 10)", "q-darken #fff 10)"},
      {"q-darken(#fff 10", "q-darken(#fff 10"},
      {")q-darken(#fff 10", ")q-darken(#fff 10"},
      {"q-darken (#fff 10)", "#e6e6e6"},
      {"\xc2\xa0q-darken(\t#fff 10 )", "#e6e6e6"},
      {"Q-DARKEN(#fff 10)", "Q-DARKEN(#fff 10)"},
      {"q-unknown(#fff 10)", "q-unknown(#fff 10)"},
      {"q-darken(#fff 10) !important", "#e6e6e6"},
      {"1px solid q-darken(#fff 10)", "1px solid q-darken(#fff 10)"},
      {"q-darken(#fff  10)", "q-darken(#fff  10)"},
      {"q-grayscale()", "q-grayscale()"},
      {"q-darken(q-lighten(#000 10) 10)", "q-darken(q-lighten(#000 10) 10)"},
      {"q-rgba(rgb(255,0,0) 0.5)", "#ff000080"},
      {"q-rgba(rgb(255 0 0) 0.5)", "q-rgba(rgb(255 0 0) 0.5)"},
      {"q-rgba(hsl(0,100%,50%) 0.5)", "#ff000080"},
      {"q-lighten(RED 0)", "#ff0000"},
      {"q-lighten(nocolour 10)", "q-lighten(nocolour 10)"},
      {"", ""},
      // Bytes that are not UTF-8 are carried through, never a crash.
      {"q-darken(#fff 10\xc3)", "q-darken(#fff 10\xc3)"},
      {"\xe2q-darken(#fff 10)", "\xe2q-darken(#fff 10)"},
      {"q-darken(#fff 10)\xc3", "#e6e6e6"},
      {"q-darken(\xc2#fff 10)", "q-darken(\xc2#fff 10)"},
  });
}

// A percent sign or a unit makes the number unreadable as a whole; the leading digits are not used
// on their own.
TEST(ColorFunctionsTest, NumberArgumentsMustBePlainNumbers) {
  // Both 1e1 and +10. read as 10, taking white from lightness 100 to 90: 229.5 rounds to 230, or
  // e6.
  expect_apply_cases({
      {"q-darken(#fff 10%)", "q-darken(#fff 10%)"},
      {"q-darken(#fff 10px)", "q-darken(#fff 10px)"},
      {"q-darken(#fff 1e1)", "#e6e6e6"},
      {"q-darken(#fff +10.)", "#e6e6e6"},
      {"q-invert(#336699 50%)", "#cc9966"},  // an unreadable weight means full inversion
      {"q-invert(#336699 50 extra)", "#808080"},
      {"q-mix(#ff0000 #0000ff 25%)", "q-mix(#ff0000 #0000ff 25%)"},
      {"q-adjust-hue(#336699 30deg)", "q-adjust-hue(#336699 30deg)"},
      {"q-rgba(#ff0000 50%)", "q-rgba(#ff0000 50%)"},
  });
}

// Handlers with a fixed number of arguments refuse a call with the wrong count instead of filling
// in defaults or ignoring the surplus.
TEST(ColorFunctionsTest, ArgumentCounts) {
  // In the open-ended rows the surplus starts after the last slot: q-scale-color has six after the
  // colour, so its two 99s are ignored, and q-change-color has seven, so its 1 and 2 are.
  expect_apply_cases({
      {"q-grayscale(#f00 1)", "q-grayscale(#f00 1)"},
      {"q-complement(#f00 1)", "q-complement(#f00 1)"},
      {"q-mix(#f00 #00f)", "q-mix(#f00 #00f)"},
      {"q-mix(#f00 #00f 50 1)", "q-mix(#f00 #00f 50 1)"},
      {"q-adjust-hue(#f00)", "q-adjust-hue(#f00)"},
      {"q-rgba(#f00)", "q-rgba(#f00)"},
      {"q-lighten(#f00 1 2)", "q-lighten(#f00 1 2)"},
      {"q-darken(#f00)", "q-darken(#f00)"},
      {"q-saturate(#f00)", "q-saturate(#f00)"},
      {"q-desaturate(#f00 1 2)", "q-desaturate(#f00 1 2)"},
      {"q-opacify(#f00)", "q-opacify(#f00)"},
      {"q-fade-in(#f00 1 2)", "q-fade-in(#f00 1 2)"},
      {"q-transparentize(#f00)", "q-transparentize(#f00)"},
      {"q-fade-out(#f00 1 2)", "q-fade-out(#f00 1 2)"},
      // One colour alone is enough for the open-ended handlers; extra arguments are ignored.
      {"q-invert(#000)", "#ffffff"},
      {"q-adjust-color(#336699)", "#336699"},
      {"q-change-color(#336699)", "#336699"},
      {"q-scale-color(#336699)", "#336699"},
      {"q-scale-color(#336699 0 0 0 0 0 0 99 99)", "#336699"},
      {"q-change-color(#336699 x x x x x x x 1 2)", "#336699"},
  });
}

// Limits apply to the result, and whether alpha is printed depends on a flag as well as on its
// value: an opaque colour can end in ff or have six digits.
TEST(ColorFunctionsTest, ClampingAndAlphaFlags) {
  // With q-invert at 150, red goes from 51 to 204 * 1.5 - 51 * 0.5 = 280.5 and is cut to 255,
  // while green gives 178.5 (b3) and blue 76.5 (4d). Mixing alpha 80 with an opaque colour in
  // equal parts gives (128 + 255) / 2 = 191.5, written c0.
  expect_apply_cases({
      {"q-lighten(#000 150)", "#ffffff"},
      {"q-darken(#fff 150)", "#000000"},
      {"q-invert(#336699 150)", "#ffb34d"},  // weight not clamped, channels are
      {"q-invert(#336699 0)", "#336699"},
      {"q-invert(#33669980)", "#cc996680"},
      {"q-darken(#ff0000ff 0)", "#ff0000"},  // HSL-based results drop the input flag
      {"q-grayscale(#ff000080)", "#80808080"},
      {"q-fade-in(#ff0000ff 0)", "#ff0000ff"},
      {"q-opacify(#ff000080 1)", "#ff0000ff"},  // the input flag stays
      {"q-opacify(#ff0000ff 1)", "#ff0000ff"},
      {"q-fade-out(#f00 2)", "#ff000000"},
      {"q-transparentize(#ff000080 0.25)", "#ff000040"},
      {"q-rgba(#ff0000 2)", "#ff0000"},
      {"q-rgba(#ff0000ff 1)", "#ff0000ff"},
      {"q-rgba(#ff0000 -1)", "#ff000000"},
      {"q-mix(#ff000080 #0000ff 50)", "#800080c0"},
      {"q-mix(#ff0000 #0000ff 50)", "#800080"},
      {"q-mix(#ff0000 #0000ff 150)", "#ff0000"},
      {"q-mix(#ff0000 #0000ff -5)", "#0000ff"},
      {"q-mix(#ff0000ff #0000ff 50)", "#800080ff"},
  });
}

// These go through hue, saturation and lightness and back, so rounding can show.
TEST(ColorFunctionsTest, HslBasedHandlers) {
  // Hue wraps: -480 is the same angle as 240, which is blue. #808080 has lightness just above 50,
  // so full saturation leaves 1 rather than 0 in green and blue. Desaturating by -20 raises
  // saturation, which stops at 100.
  expect_apply_cases({
      {"q-complement(#808080)", "#808080"},
      {"q-complement(#336699)", "#996633"},
      {"q-adjust-hue(#ff0000 120)", "#00ff00"},
      {"q-adjust-hue(#ff0000 -480)", "#0000ff"},
      {"q-saturate(#808080 100)", "#ff0101"},
      {"q-desaturate(#336699 100)", "#666666"},
      {"q-desaturate(#ff0000 -20)", "#ff0000"},
      {"q-saturate(#336699 20)", "#1f66ad"},
  });
}

// Slots are positional, and x stands for any unreadable argument, which leaves its property as it
// was. Adjust and change take red, green, blue, hue, saturation, lightness, alpha; scale has no
// hue slot.
TEST(ColorFunctionsTest, AdjustChangeAndScaleColor) {
  // Adding 2147483647 to 255 would overflow 32 bits, so the sum must be formed without wrapping
  // before it is clamped. In the row with 10 and 180, the turned hue gives #996633, then red is
  // replaced by 51 + 10 = 61, or 3d.
  expect_apply_cases({
      {"q-adjust-color(#336699 x x x x x x -0.5)", "#33669980"},
      {"q-change-color(#336699 x x x x x x 0.5)", "#33669980"},
      {"q-adjust-color(#ff0000 2147483647 -2147483648)", "#ff0000"},
      {"q-adjust-color(#100000 -2147483648)", "#000000"},
      {"q-adjust-color(#100000 2147483648)", "#100000"},  // out of range: not given
      {"q-adjust-color(#336699 1.5)", "#336699"},
      {"q-adjust-color(#336699 x x x 180)", "#996633"},
      {"q-adjust-color(#336699 10 x x 180)", "#3d6633"},  // a channel delta applies to the input
      {"q-change-color(#336699 +0 x 0)", "#006600"},
      {"q-change-color(#336699 -1)", "#336699"},
      {"q-change-color(#336699 256)", "#336699"},
      {"q-change-color(#336699 x x x 30)", "#996633"},
      {"q-change-color(#336699 x x x x 0 50)", "#808080"},
      {"q-change-color(#33669980 x x x x x x 1)", "#336699"},
      {"q-scale-color(#336699 -50)", "#1a6699"},
      {"q-scale-color(#336699 x x 100)", "#3366ff"},
      {"q-scale-color(#336699 0 0 0 0 100)", "#ffffff"},
      {"q-scale-color(#336699 0 0 0 0 -100)", "#000000"},
      {"q-scale-color(#336699 x x x x x -50)", "#33669980"},
      {"q-scale-color(#33669980 x x x x x 100)", "#336699"},
  });
}

// The number reader accepts these words, so each handler must still end in a valid byte;
// converting a NaN or infinite float straight to an integer is undefined in C++.
TEST(ColorFunctionsTest, InfinityAndNanStayDefined) {
  expect_apply_cases({
      {"q-lighten(#000 inf)", "#ffffff"},
      {"q-darken(#fff Infinity)", "#000000"},
      {"q-darken(#fff -INF)", "#ffffff"},
      {"q-rgba(#ff0000 nan)", "#ff000000"},
      {"q-opacify(#ff000080 inf)", "#ff0000ff"},
      {"q-mix(#ff0000 #0000ff nan)", "#ff0000"},
      {"q-adjust-hue(#ff0000 inf)", "#000000"},
  });
}

// The table order is part of what is tested, because the pair checks at the end use fixed indexes.
TEST(ColorFunctionsTest, TableRowsAndSharedHandlers) {
  const std::vector<std::string_view> names = {
      "q-grayscale",  "q-complement", "q-invert",       "q-mix",       "q-adjust-hue", "q-adjust-color",
      "q-change-color", "q-scale-color", "q-rgba",       "q-lighten",   "q-darken",     "q-saturate",
      "q-desaturate", "q-opacify",    "q-fade-in",      "q-transparentize", "q-fade-out"};
  // Stops here on a mismatch, since the loop indexes the table by the length of names.
  ASSERT_EQ(COLOR_FUNCTIONS.size(), names.size());
  std::set<ColorFunctionHandler> handlers;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(COLOR_FUNCTIONS[i].name, names[i]) << i;
    ASSERT_NE(COLOR_FUNCTIONS[i].handler, nullptr) << i;
    handlers.insert(COLOR_FUNCTIONS[i].handler);
  }
  // Seventeen names less two shared handlers.
  EXPECT_EQ(handlers.size(), 15u);
  // q-opacify shares with q-fade-in, q-transparentize with q-fade-out, and the two pairs must
  // differ. Moving a row means changing these indexes.
  EXPECT_EQ(COLOR_FUNCTIONS[13].handler, COLOR_FUNCTIONS[14].handler);
  EXPECT_EQ(COLOR_FUNCTIONS[15].handler, COLOR_FUNCTIONS[16].handler);
  EXPECT_NE(COLOR_FUNCTIONS[13].handler, COLOR_FUNCTIONS[15].handler);
}

// The whole text must be a number: even a surrounding space is refused, so trimming has to happen
// earlier. Overflow gives infinity, not a failure.
TEST(ColorFunctionsTest, NumberReader) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string text;
    std::optional<float> value;
  };
  const std::vector<Case> cases = {
      {"10", 10.0f},   {"-2.5", -2.5f},  {"+.5", 0.5f},   {"5.", 5.0f},    {"1e2", 100.0f},
      {"1E-2", 0.01f}, {"0.1", 0.1f},    {"inf", inf},    {"-Infinity", -inf}, {"1e39", inf},
      {"10%", std::nullopt}, {"10px", std::nullopt}, {"", std::nullopt}, {".", std::nullopt},
      {"+", std::nullopt},   {"1e", std::nullopt},   {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"1\xc2\xa0", std::nullopt}, {"infinit", std::nullopt}, {"0x10", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(read_number_argument(c.text), c.value);
  }
  // NaN never equals itself, so it can't be a row in the table above.
  const auto nan = read_number_argument("NaN");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Stricter than the number reader: a fraction or exponent is refused even when the value is whole,
// as in 5.0.
TEST(ColorFunctionsTest, IntegerAndByteReaders) {
  struct IntCase {
    std::string text;
    std::optional<std::int32_t> value;
  };
  // Both ends of the 32-bit range are accepted and one step beyond either is refused, not clamped.
  const std::vector<IntCase> ints = {
      {"5", 5},
      {"+5", 5},
      {"-20", -20},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"5.0", std::nullopt},
      {"1e2", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"+-5", std::nullopt},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE("integer: \"" + c.text + "\"");
    EXPECT_EQ(read_integer_argument(c.text), c.value);
  }
  struct ByteCase {
    std::string text;
    std::optional<std::uint8_t> value;
  };
  // A plus sign and leading zeros are allowed, but a minus sign is refused even for -0. 256 yields
  // nothing rather than 255.
  const std::vector<ByteCase> bytes = {
      {"0", 0},           {"+0", 0},          {"255", 255},       {"00255", 255},
      {"256", std::nullopt}, {"-1", std::nullopt}, {"-0", std::nullopt}, {"+", std::nullopt},
      {"", std::nullopt}, {"1.0", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : bytes) {
    SCOPED_TRACE("byte: \"" + c.text + "\"");
    EXPECT_EQ(read_byte_argument(c.text), c.value);
  }
}

}  // namespace
}  // namespace quorvane
