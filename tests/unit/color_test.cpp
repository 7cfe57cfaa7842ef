/*
 * Checks the path from colour text through parse_color and Color to a hex string, then the steps
 * that path is built from. The first tests give whole strings to the parser and compare its hex
 * output, with an empty optional standing for refused text. Later ones call the component readers
 * directly; each returns a value plus the unread rest, which is how one component hands over to
 * the next. The remaining tests cover the named colour table, which is built once and shared
 * between threads, the conversions to and from HSL, and the rounding to bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "color/color.hpp"

namespace quorvane {
namespace {

struct ParseCase {
  std::string input;
  std::optional<std::string> hex;  // nullopt: not a colour
};

// Turns a refusal into an empty optional, so accepted and refused inputs can be compared with one
// EXPECT_EQ.
std::optional<std::string> parse_to_hex(std::string_view text) {
  const auto color = parse_color(text);
  if (!color) return std::nullopt;
  return color->to_hex_string();
}

void expect_parse_cases(const std::vector<ParseCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("input: \"" + c.input + "\"");
    EXPECT_EQ(parse_to_hex(c.input), c.hex);
  }
}

// The whole path text -> Color -> hex must be exact to the last bit of the float arithmetic.
TEST(ColorParseTest, WorkedExamples) {
  // The 50% channel is 127.5, which rounds up to 128, or 80. In hwb(0 60% 60%) white and black add
  // up to more than 1, so they are scaled to equal halves and the result is mid grey.
  expect_parse_cases({
      {"#0AF", "#00aaff"},
      {"  RGB(100% 50% 0% / 50%)  ", "#ff800080"},
      {"rgb(255, 0, 0, 1)", "#ff0000ff"},
      {"hsl(120 100% 25%)", "#008000"},
      {"hsl(-120deg 100% 50%)", "#0000ff"},
      {"hsl(0.5turn 100% 50%)", "#00ffff"},
      {"hwb(0 60% 60%)", "#808080"},
      {"transparent", "#00000000"},
  });
}

// Any number of leading # signs is dropped, and the digits left must number 3, 4, 6 or 8. Forms
// with an alpha digit set the flag, so #ffff prints all eight digits although it is opaque.
TEST(ColorParseTest, HexForms) {
  // A plus sign is accepted as the first character of a pair: +f reads as 15, so #+f+f+f gives 0f
  // three times. In the three-digit form each character is doubled first, and ++ is no number, so
  // #+ff is refused.
  expect_parse_cases({
      {"#fff", "#ffffff"},
      {"##fff", "#ffffff"},
      {"#ffff", "#ffffffff"},
      {"#0a0b", "#00aa00bb"},
      {"#336699", "#336699"},
      {"#33669980", "#33669980"},
      {"#AbCdEf", "#abcdef"},
      {"#+f+f+f", "#0f0f0f"},
      {"#+fffff", "#0fffff"},
      {"#+ff", std::nullopt},
      {"#-fffff", std::nullopt},
      {"#12345", std::nullopt},
      {"#1234567", std::nullopt},
      {"#ggg", std::nullopt},
      {"#", std::nullopt},
      {"###", std::nullopt},
      {"# fff", std::nullopt},
      {"#ff\xc3\xa9", std::nullopt},      // non-ASCII: 4 bytes, 3 characters
      {"#ff\xc3\xa9""ff", std::nullopt},  // the pair split inside a UTF-8 sequence
  });
}

// Names match whatever their case, but the trimmed text must be one complete name. The word none
// is a component keyword and not a colour.
TEST(ColorParseTest, NamesAndBlankText) {
  expect_parse_cases({
      {"red", "#ff0000"},
      {"RED", "#ff0000"},
      {"  Red  ", "#ff0000"},
      {"\xc2\xa0red\xe3\x80\x80", "#ff0000"},  // Unicode white space around it
      {"rebeccapurple", "#663399"},
      {"TRANSPARENT", "#00000000"},
      {"light-blue", std::nullopt},
      {"none", std::nullopt},
      {"", std::nullopt},
      {" \t\n ", std::nullopt},
      {"red blue", std::nullopt},
  });
}

// Commas and spaces can't be mixed: the comma form takes its alpha after a fourth comma, the space
// form after a slash.
TEST(ColorParseTest, RgbForm) {
  // A sign can begin the next number with no separator, so 1+2+3 is three channels. In 5em the e
  // starts an exponent that has no digits, which makes the number itself invalid. An alpha of none
  // counts as opaque but still sets the flag, hence the final ff. Overflow becomes infinity and is
  // then clamped to 255 or 0.
  expect_parse_cases({
      {"rgb(255 0 0)", "#ff0000"},
      {"rgba(255 0 0)", "#ff0000"},
      {"rgb(255 0 0 / 1)", "#ff0000ff"},
      {"rgb(255 50% 0)", "#ff8000"},
      {"rgb(127.5 0 0)", "#800000"},
      {"rgb(300, -5, 0)", "#ff0000"},
      {"rgb(255 0 0 / 2)", "#ff0000ff"},
      {"rgb(0 0 0 / none)", "#000000ff"},
      {"rgb(0 0 0 / NONE )", "#000000ff"},
      {"rgb(255 0 0 / 50%)", "#ff000080"},
      {"rgba(255, 0, 0, 0.5)", "#ff000080"},
      {"rgb(255/0/0)", "#ff0000"},
      {"rgb(1+2+3)", "#010203"},
      {"rgb(1e2 0 0)", "#640000"},
      {"rgb(1e39 0 0)", "#ff0000"},
      {"rgb(-1e39 0 0)", "#000000"},
      {"rgb( 1 , 2 , 3 )", "#010203"},
      {"rgb(255\xc2\xa0""0\xc2\xa0""0)", "#ff0000"},  // no-break spaces separate
      {"rgb(255,0,0", std::nullopt},
      {"rgb(255 0 0 0.5)", std::nullopt},
      {"rgb(255, 0 0)", std::nullopt},
      {"rgb(255 0 0, 0.5)", std::nullopt},
      {"rgb(255,0,0/0.5)", std::nullopt},
      {"rgb(255,0,0,)", std::nullopt},
      {"rgb(255 0 0 /)", std::nullopt},
      {"rgb(255 0 0 / 0.5 x)", std::nullopt},
      {"rgb(255 0 0 / nonex)", std::nullopt},
      {"rgb(255 0 0))", std::nullopt},
      {"rgb(255 0)", std::nullopt},
      {"rgb(1e 0 0)", std::nullopt},
      {"rgb(5em 0 0)", std::nullopt},
      {"rgb()", std::nullopt},
      {"rgb(", std::nullopt},
      {"rgb(255\xc3\xa9""0 0)", std::nullopt},
      {"rgb(255 0 0\xe2)", std::nullopt},  // truncated UTF-8 at the end of a component
  });
}

// A unit may follow the hue after white space, so a unitless hue can't be followed by a letter or
// a minus sign there: 120 -10% is refused, while 120deg -10% or a comma settles where the hue
// ends.
TEST(ColorParseTest, HslForm) {
  // Without a percent sign, saturation and lightness are fractions: 0.5 means half, and 50 is
  // clamped to 1, which is why hsl(120, 100, 50) is white. With both at 0.5 the channels span 0.25
  // to 0.75, giving 40 and bf.
  expect_parse_cases({
      {"hsl(120 100% 50%)", "#00ff00"},
      {"hsla(120deg 100% 50% / 0.5)", "#00ff0080"},
      {"hsl(480 100% 50%)", "#00ff00"},
      {"hsl(120, 100, 50)", "#ffffff"},
      {"hsl(120 0.5 0.5)", "#40bf40"},
      {"hsl(120deg -10% 50%)", "#808080"},
      {"hsl(120, none, 50%)", "#808080"},
      {"hsl(none 100% 50%)", "#ff0000"},
      {"hsl(3.14159rad 100% 50%)", "#00ffff"},
      {"hsl(200grad 100% 50%)", "#00ffff"},
      {"hsl(120 deg 100% 50%)", "#00ff00"},  // the unit may follow white space
      {"hsl(120, 100%, 50%, 0.25)", "#00ff0040"},
      {"hsl(120 -10% 50%)", std::nullopt},
      {"hsl(120 none 50%)", std::nullopt},
      {"hsl(120/100%/50%)", std::nullopt},
      {"hsl(120foo 100% 50%)", std::nullopt},
      {"hsl(120_ 100% 50%)", std::nullopt},
      {"hsl(120 100%, 50%)", std::nullopt},
      {"hsl(120, 100% 50%)", std::nullopt},
      {"hsl(120 100% 50% 0.5)", std::nullopt},
  });
}

// This form has no comma variant, and alpha must come after a slash.
TEST(ColorParseTest, HwbForm) {
  // White and black of 50% each already fill the whole, so no hue remains and the colour is grey.
  // A unit on the hue makes none readable after it.
  expect_parse_cases({
      {"hwb(0 0% 0%)", "#ff0000"},
      {"hwb(0 50% 50%)", "#808080"},
      {"hwb(0 60% 60%)", "#808080"},
      {"hwb(120 0% 0% / 50%)", "#00ff0080"},
      {"hwb(0 0% 0% / none)", "#ff0000ff"},
      {"hwb(0deg none none)", "#ff0000"},
      {"hwb(0 none none)", std::nullopt},  // a letter right after a unitless hue
      {"hwb(0, 0%, 0%)", std::nullopt},
      {"hwb(0 0% 0% 0.5)", std::nullopt},
      {"hwb(0 0% 0% / 0.5 1)", std::nullopt},
      {"hwb(0 0%)", std::nullopt},
  });
}

// The 149 entries are the 148 CSS colour names, with both spellings of grey, plus transparent.
TEST(ColorNamedTest, TableHoldsTheCssNamesAndTransparent) {
  const NamedColorMap& names = named_colors();
  EXPECT_EQ(names.size(), 149u);
  struct Expected {
    std::string_view name;
    std::uint8_t r, g, b;
  };
  const std::vector<Expected> samples = {
      {"aliceblue", 0xf0, 0xf8, 0xff},   {"black", 0, 0, 0},           {"gray", 0x80, 0x80, 0x80},
      {"grey", 0x80, 0x80, 0x80},        {"green", 0x00, 0x80, 0x00},  {"lime", 0x00, 0xff, 0x00},
      {"maroon", 0x80, 0x00, 0x00},      {"purple", 0x80, 0x00, 0x80}, {"rebeccapurple", 0x66, 0x33, 0x99},
      {"lightgoldenrodyellow", 0xfa, 0xfa, 0xd2}, {"darkslategrey", 0x2f, 0x4f, 0x4f},
      {"mediumspringgreen", 0x00, 0xfa, 0x9a},    {"yellowgreen", 0x9a, 0xcd, 0x32},
  };
  // The ASSERT comes before at(), so a missing name is reported under its own trace.
  for (const auto& s : samples) {
    SCOPED_TRACE(std::string(s.name));
    ASSERT_TRUE(names.contains(s.name));
    // Color is listed with alpha first, then the channels, then the flag that decides whether
    // alpha is printed.
    EXPECT_EQ(names.at(s.name), (Color{1.0f, s.r, s.g, s.b, false}));
  }
  EXPECT_EQ(names.at("transparent"), (Color{0.0f, 0, 0, 0, true}));
  // Keys must be plain lower-case letters, as input in any case has to find them. Only transparent
  // carries the alpha flag, so it prints eight digits and the other names six.
  for (const auto& [name, color] : names) {
    SCOPED_TRACE(std::string(name));
    for (char c : name) EXPECT_TRUE(c >= 'a' && c <= 'z');
    if (name != "transparent") {
      EXPECT_EQ(color.alpha, 1.0f);
      EXPECT_FALSE(color.has_alpha);
    }
  }
}

// Eight threads race to the table, first through a parse and then directly.
TEST(ColorNamedTest, ConcurrentFirstUseBuildsOneTable) {
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread writes its own element
  // without a lock.
  std::vector<const NamedColorMap*> seen(8, nullptr);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      EXPECT_EQ(parse_to_hex("teal"), "#008080");
      seen[i] = &named_colors();
    });
  }
  // Joining comes before reading seen, because it makes the threads' writes visible here.
  for (auto& t : threads) t.join();
  // One distinct address means all the threads were given the same table.
  EXPECT_EQ(std::set<const NamedColorMap*>(seen.begin(), seen.end()).size(), 1u);
}

// Reads the number at the start of the text and returns what follows it, so the caller can go on
// from there.
TEST(ColorComponentTest, NumberToken) {
  struct Case {
    std::string input;
    std::optional<float> value;
    // What is left after the number, with white space trimmed at both ends: "+3  rest " leaves
    // "rest".
    std::string rest;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // In 12-3 the second sign ends the first number and stays in the rest. An e must be followed by
  // exponent digits, so 5em and 2e fail rather than reading as 5 and 2. Exponents too large to
  // store still give infinity or zero, not an error.
  const std::vector<Case> cases = {
      {"1e2", 100.0f, ""},
      {"  -.5e1px", -5.0f, "px"},
      {"+3  rest ", 3.0f, "rest"},
      {"5.", 5.0f, ""},
      {"5.e1", 50.0f, ""},
      {"0.1", 0.1f, ""},
      {"1E+2%", 100.0f, "%"},
      {"12-3", 12.0f, "-3"},
      {"1e39", inf, ""},
      {"-1e39", -inf, ""},
      {"1e99999999999999999999", inf, ""},
      {"0.000001e-99999999999999", 0.0f, ""},
      {"1e-50", 0.0f, ""},
      // Rounded once, straight to single precision (a detour through double would give 1).
      {"1.000000059604644775390625001", 1.00000011920928955078125f, ""},
      {"5em", std::nullopt, ""},
      {"2e", std::nullopt, ""},
      {"2e+", std::nullopt, ""},
      {".", std::nullopt, ""},
      {"-", std::nullopt, ""},
      {"+.", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"  ", std::nullopt, ""},
      {"px", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input: \"" + c.input + "\"");
    const auto got = parse_css_number(c.input);
    // Must be an ASSERT: once the two agree, the skip below covers both being empty and the
    // dereferences are valid.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (!got) continue;
    EXPECT_EQ(got->value, *c.value);
    // Comparing floats treats -0 and 0 as equal, so the sign is checked separately.
    EXPECT_EQ(std::signbit(got->value), std::signbit(*c.value));
    EXPECT_EQ(got->rest, c.rest);
  }
}

// The readers share one signature, so a function pointer in each row lets a single loop drive them
// all.
TEST(ColorComponentTest, HueUnitsAndPercentages) {
  struct Case {
    std::string name;
    std::optional<ParsedFloat> (*reader)(std::string_view);
    std::string input;
    std::optional<float> value;
    std::string rest;
  };
  // A quarter turn is 0.25 * 360 = 90 degrees. After a hue unit the white space stays in the rest,
  // whereas the percentage readers trim it. parse_percentage doesn't clamp, so 50 stays 50 and
  // -10% stays -0.1; parse_alpha limits its value to 0 through 1 and refuses none, which its
  // caller therefore has to handle.
  const std::vector<Case> cases = {
      {"hue", parse_hue, "120", 120.0f, ""},
      {"hue", parse_hue, " 120deg x", 120.0f, " x"},
      {"hue", parse_hue, "1rad", 57.2957763671875f, ""},
      {"hue", parse_hue, "1grad", 0.9f, ""},
      {"hue", parse_hue, "0.25turn", 90.0f, ""},
      {"hue", parse_hue, "None 5", 0.0f, " 5"},
      {"hue", parse_hue, "120 ,", 120.0f, ","},
      {"hue", parse_hue, "120foo", std::nullopt, ""},
      {"hue", parse_hue, "120 -10%", std::nullopt, ""},
      {"hue", parse_hue, "120 none", std::nullopt, ""},
      {"hue", parse_hue, "deg", std::nullopt, ""},
      {"percentage", parse_percentage, "50%", 0.5f, ""},
      {"percentage", parse_percentage, "0.5 x", 0.5f, "x"},
      {"percentage", parse_percentage, "50", 50.0f, ""},
      {"percentage", parse_percentage, "-10% 5", -0.1f, "5"},
      {"percentage", parse_percentage, " NONE,", 0.0f, ","},
      {"percentage", parse_percentage, "x", std::nullopt, ""},
      {"hwb percentage", parse_hwb_percentage, "50% 5", 0.5f, "5"},
      {"hwb percentage", parse_hwb_percentage, "none", 0.0f, ""},
      {"alpha", parse_alpha, "50%", 0.5f, ""},
      {"alpha", parse_alpha, "2", 1.0f, ""},
      {"alpha", parse_alpha, "-0.5 x", 0.0f, "x"},
      {"alpha", parse_alpha, "150% ", 1.0f, ""},
      {"alpha", parse_alpha, "none", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": \"" + c.input + "\"");
    const auto got = c.reader(c.input);
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (!got) continue;
    EXPECT_EQ(got->value, *c.value);
    EXPECT_EQ(got->rest, c.rest);
  }
}

// At most one separator is skipped, along with the white space around it: a comma in the comma
// form, a slash otherwise. The wrong separator stays in the text, where the next number can't be
// read past it.
TEST(ColorComponentTest, SeparatorAndHexDigit) {
  struct Case {
    std::string input;
    bool comma_form;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {" , x", true, "x"},   {" / x", false, "x"}, {", x", false, ", x"},
      {"/ x", true, "/ x"},  {"  x", true, "x"},   {"//x", false, "/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input: \"" + c.input + "\"");
    EXPECT_EQ(skip_separator(c.input, c.comma_form), c.rest);
  }
  // Short hex forms are widened this way, so #0AF becomes 00, aa, ff.
  EXPECT_EQ(double_hex_digit('a'), "aa");
  EXPECT_EQ(double_hex_digit('0'), "00");
}

// Hue is in degrees; saturation and lightness run from 0 to 100.
TEST(ColorConversionTest, ToHsla) {
  struct Case {
    Color color;
    float hue, saturation, lightness;
  };
  // For #336699 the channels are 0.2, 0.4 and 0.6: lightness is (0.6 + 0.2) / 2 = 40 percent,
  // saturation 0.4 / 0.8 = 50 percent and hue 60 * (4 - 0.5) = 210. Magenta first comes out at -60
  // and needs 360 added. Greys have no channel spread to divide by, so hue and saturation are set
  // to 0.
  const std::vector<Case> cases = {
      {{1.0f, 255, 0, 0, false}, 0.0f, 100.0f, 50.0f},
      {{1.0f, 0, 255, 0, false}, 120.0f, 100.0f, 50.0f},
      {{1.0f, 0, 0, 255, false}, 240.0f, 100.0f, 50.0f},
      {{1.0f, 255, 0, 255, false}, 300.0f, 100.0f, 50.0f},  // red is the maximum, green < blue
      {{1.0f, 0x33, 0x66, 0x99, false}, 210.0f, 50.0f, 40.0f},
      {{1.0f, 128, 128, 128, false}, 0.0f, 0.0f, 50.19608f},
      {{1.0f, 255, 255, 255, false}, 0.0f, 0.0f, 100.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color.to_hex_string());
    const Hsla hsla = c.color.to_hsla();
    EXPECT_FLOAT_EQ(hsla.hue, c.hue);
    EXPECT_FLOAT_EQ(hsla.saturation, c.saturation);
    EXPECT_FLOAT_EQ(hsla.lightness, c.lightness);
    EXPECT_EQ(hsla.alpha, 1.0f);
  }
  const Hsla half = Color{0.5f, 10, 10, 10, true}.to_hsla();
  EXPECT_EQ(half.hue, 0.0f);
  EXPECT_EQ(half.saturation, 0.0f);
  EXPECT_EQ(half.alpha, 0.5f);
}

// Hue wraps round the circle while the other inputs are clamped. The flag is set only when the
// clamped alpha is below 1.
TEST(ColorConversionTest, FromHslaWrapsClampsAndSetsTheFlag) {
  struct Case {
    std::string name;
    Color color;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {"hue 360 is hue 0", Color::from_hsla(360.0f, 100.0f, 50.0f, 1.0f), "#ff0000"},
      {"hue -90 is hue 270", Color::from_hsla(-90.0f, 100.0f, 50.0f, 1.0f), "#8000ff"},
      {"hue 270", Color::from_hsla(270.0f, 100.0f, 50.0f, 1.0f), "#8000ff"},
      {"hue 720 + 120", Color::from_hsla(840.0f, 100.0f, 50.0f, 1.0f), "#00ff00"},
      {"saturation and lightness clamp", Color::from_hsla(0.0f, 250.0f, -5.0f, 1.0f), "#000000"},
      {"lightness above 100", Color::from_hsla(0.0f, 100.0f, 150.0f, 1.0f), "#ffffff"},
      {"alpha clamps to 1 without a flag", Color::from_hsla(0.0f, 100.0f, 50.0f, 2.0f), "#ff0000"},
      {"alpha below 1 sets the flag", Color::from_hsla(0.0f, 100.0f, 50.0f, 0.5f), "#ff000080"},
      {"negative alpha clamps to 0", Color::from_hsla(0.0f, 100.0f, 50.0f, -1.0f), "#ff000000"},
      {"NaN hue stays defined", Color::from_hsla(std::nanf(""), 100.0f, 50.0f, 1.0f), "#000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color.to_hex_string(), c.hex);
  }
  // Without the flag the hex string says nothing about alpha, so the clamped value is read from
  // the field.
  EXPECT_EQ(Color::from_hsla(0.0f, 100.0f, 50.0f, 2.0f).alpha, 1.0f);
  EXPECT_EQ(Color::from_hsla(0.0f, 100.0f, 50.0f, std::nanf("")).alpha, 0.0f);
}

// Unlike from_hsla, this takes saturation and lightness as fractions from 0 to 1.
TEST(ColorConversionTest, HslToRgbKeepsAlphaAndHitsPrimaries) {
  const RgbaFloat red = hsl_to_rgb(0.0f, 1.0f, 0.5f, 0.25f);
  EXPECT_EQ(red.red, 1.0f);
  EXPECT_EQ(red.green, 0.0f);
  EXPECT_NEAR(red.blue, 0.0f, 1e-6f);  // t = 1 - 1/3 in single precision leaves a trace
  EXPECT_EQ(red.alpha, 0.25f);
  // With no saturation the hue has no effect and every channel equals the lightness.
  const RgbaFloat grey = hsl_to_rgb(200.0f, 0.0f, 0.3f, 1.0f);
  EXPECT_FLOAT_EQ(grey.red, 0.3f);
  EXPECT_FLOAT_EQ(grey.green, 0.3f);
  EXPECT_FLOAT_EQ(grey.blue, 0.3f);
}

// The flag alone chooses between six and eight digits. Alpha is rounded like a channel: 0.25 * 255
// = 63.75 becomes 64, or 40.
TEST(ColorWriteTest, HexString) {
  struct Case {
    Color color;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {{0.5f, 255, 0, 0, true}, "#ff000080"},  // 127.5 rounds up
      {{0.5f, 255, 0, 0, false}, "#ff0000"},   // no flag: six digits whatever the alpha
      {{0.25f, 1, 2, 3, true}, "#01020340"},
      {{1.0f, 0xab, 0xcd, 0xef, true}, "#abcdefff"},
      {{0.0f, 0, 0, 0, true}, "#00000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(c.color.to_hex_string(), c.hex);
  }
}

// Limits must be applied before the conversion, since casting an out-of-range float or NaN to an
// integer is undefined in C++. NaN passes no ordinary range comparison, so it needs a defined
// result of its own, here 0.
TEST(ColorWriteTest, ToByteRoundsHalfAwayAndClamps) {
  struct Case {
    float value;
    std::uint8_t byte;
  };
  const std::vector<Case> cases = {
      {127.5f, 128}, {127.49999f, 127}, {-0.5f, 0},   {-3.0f, 0},  {254.5f, 255},
      {300.0f, 255}, {0.5f, 1},         {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},   {std::nanf(""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(to_byte(c.value), c.byte);
  }
}

}  // namespace
}  // namespace quorvane
