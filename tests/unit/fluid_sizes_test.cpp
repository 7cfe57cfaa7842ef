/*
 * Checks how mfs and mrs calls inside a CSS value are expanded. An mfs call becomes a clamp() in
 * place, while an mrs call becomes its minimum size plus media rules for two screen widths. The
 * fixture compiles the three patterns once per test and passes values through
 * generate_rule_with_fluid_values with the selector ".x". Tables compare the complete rule or the
 * complete error message, and the last tests call expand_fluid_sizes and parse_numeric_value
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/css_generator/fluid_sizes.hpp"

namespace quorvane {
namespace {

struct RuleCase {
  std::string name;
  std::string value;
  // Holds the complete rule in the tests that succeed and the error message in the one that
  // expects failure.
  std::string expected;
};

class FluidSizesTest : public ::testing::Test {
 protected:
  // The arguments run to the first closing parenthesis. In "calc(mfs(1px 2px))" the match starts
  // at calc and takes in the inner call, so mfs is not found as a call of its own.
  Regex function_call = *Regex::compile(R"((\w+)\(([^)]*)\))");
  Regex unit = *Regex::compile("[a-zA-Z]+");
  // There is no sign and a digit must come before the dot, which decides how "-3px" and ".5rem"
  // are read below.
  Regex number = *Regex::compile(R"((\d+(\.\d+)?))");
  // Declared after the three patterns because members are initialised in declaration order and
  // this one is built from them.
  SizePatterns patterns{function_call, unit, number};

  Result<std::string> rule(std::string_view value, std::string_view property = "font-size") {
    return generate_rule_with_fluid_values(patterns, value, ".x", property);
  }

  // An assertion that fails here leaves just this helper, so the remaining cases of the table are
  // not run.
  void expect_rules(const std::vector<RuleCase>& cases, std::string_view property) {
    for (const RuleCase& c : cases) {
      SCOPED_TRACE(c.name);
      const auto result = rule(c.value, property);
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(*result, c.expected);
    }
  }
};

TEST_F(FluidSizesTest, ValuesWithoutSizeCallsKeepThePlainRule) {
  // A value without any call is kept as written, double spaces included. Once some call is
  // present, the value is split at white space and joined with single spaces, even if that call is
  // not converted.
  const std::vector<RuleCase> cases = {
      {"no call, spaces kept", "a  b", ".x{font-size:a  b;}"},
      {"other call, single spaces", "rgb(0 0 0) !important", ".x{font-size:rgb(0 0 0) !important;}"},
      {"other call, words rejoined", "rgb(0 0 0)  !important", ".x{font-size:rgb(0 0 0) !important;}"},
      {"nested call is not found", "calc(mfs(1px 2px))", ".x{font-size:calc(mfs(1px 2px));}"},
      {"longer name is skipped", "xmfs(1px 2px)", ".x{font-size:xmfs(1px 2px);}"},
      {"names are case-sensitive", "MFS(1px 2px)", ".x{font-size:MFS(1px 2px);}"},
      {"empty value", "", ".x{font-size:;}"},
  };
  expect_rules(cases, "font-size");
}

// The middle term is a line through both sizes. For mfs(16px 32px) with the default widths 480 and
// 1280 the slope is 16 / 800 = 0.02, written as 2vw, and the offset is 16 - 0.02 * 480 = 6.4px.
TEST_F(FluidSizesTest, FluidSizeBecomesClamp) {
  // Sizes are read without a sign but copied with it: mfs(-1rem 2rem) computes with 1 and 2,
  // giving 0.125vw + 0.4rem, and prints -1rem as the minimum. Numbers are printed in the shortest
  // form that reads back the same, without an exponent. A word such as "mfs_0" must survive beside
  // a converted call.
  const std::vector<RuleCase> cases = {
      {"worked example", "mfs(16px 32px)", ".x{font-size:clamp(16px, 2vw + 6.4px, 32px);}"},
      {"shortest round-trip decimals", "mfs(1rem 3rem)",
       ".x{font-size:clamp(1rem, 0.25vw + -0.19999999999999996rem, 3rem);}"},
      {"default maximum 0px", "mfs(16px)", ".x{font-size:clamp(16px, -2vw + 25.6px, 0px);}"},
      {"sign not read, text copied", "mfs(-1rem 2rem)", ".x{font-size:clamp(-1rem, 0.125vw + 0.4rem, 2rem);}"},
      {"viewport units ignored", "mfs(16px 32px 30rem 80rem)", ".x{font-size:clamp(16px, 32vw + 6.4px, 32px);}"},
      {"extra arguments ignored", "mfs(16px 32px 480 1280 9 x)", ".x{font-size:clamp(16px, 2vw + 6.4px, 32px);}"},
      {"negative zero slope", "mfs(16px 16px 1280 480)", ".x{font-size:clamp(16px, -0vw + 16px, 16px);}"},
      {"tiny slope without exponent", "mfs(1px 2px 0 1000000000000)",
       ".x{font-size:clamp(1px, 0.0000000001vw + 1px, 2px);}"},
      {"huge slope without exponent", "mfs(0px 1000000000000000px 0 1)",
       ".x{font-size:clamp(0px, 100000000000000000vw + 0px, 1000000000000000px);}"},
      {"unitless sizes", "mfs(16 32)", ".x{font-size:clamp(16, 2vw + 6.4, 32);}"},
      {"words around the call", "a  mfs(16px 32px)\tb", ".x{font-size:a clamp(16px, 2vw + 6.4px, 32px) b;}"},
      {"unicode white space splits words", "a\xC2\xA0mfs(16px 32px)",
       ".x{font-size:a clamp(16px, 2vw + 6.4px, 32px);}"},
      {"same call twice", "mfs(16px 32px) mfs(16px 32px)",
       ".x{font-size:clamp(16px, 2vw + 6.4px, 32px) clamp(16px, 2vw + 6.4px, 32px);}"},
      {"call glued to following text", "mfs(16px 32px)!important",
       ".x{font-size:clamp(16px, 2vw + 6.4px, 32px)!important;}"},
      {"call glued to preceding text", "-mfs(16px 32px)", ".x{font-size:-clamp(16px, 2vw + 6.4px, 32px);}"},
      {"call text inside another call is left alone", "calc(mfs(1px 2px)) mfs(1px 2px)",
       ".x{font-size:calc(mfs(1px 2px)) clamp(1px, 0.125vw + 0.4px, 2px);}"},
      {"key-like words are the value's own text", "mfs_0 mfs(16px 32px)",
       ".x{font-size:mfs_0 clamp(16px, 2vw + 6.4px, 32px);}"},
  };
  expect_rules(cases, "font-size");
}

TEST_F(FluidSizesTest, ResponsiveSizeAddsMediaRules) {
  // Grows from 16px at a width of 480px to 32px at 1280px: the factor 16 is 32 - 16, and the
  // divisor 800 is 1280 - 480.
  const std::string calc16 = "calc(16px + 16 * ((100vw - 480px) / 800))";
  const std::string calc8 = "calc(8px + 8 * ((100vw - 480px) / 800))";
  const std::string clamp = "clamp(16px, 2vw + 6.4px, 32px)";
  // The declarations inside media rules have a space after the colon, unlike the plain rule, and
  // the texts are compared exactly.
  const std::string at480 = "@media screen and (min-width: 480px) {.x{margin: ";
  const std::string at1280 = "@media screen and (min-width: 1280px) {.x{margin: ";
  // Each media rule repeats the whole value, because it overrides the whole declaration; other
  // words and clamps are therefore copied into it. The widths may come in either order: with
  // 1280px and 480px swapped, the 480px rule gets the maximum and the divisor is -800. Where the
  // units of sizes and widths differ, the call stays as text and no error is raised.
  const std::vector<RuleCase> cases = {
      {"worked example", "mrs(16px 32px)",
       ".x{margin:16px;}" + at480 + calc16 + ";}}" + at1280 + "32px;}}"},
      {"with fluid size, shared counter", "mfs(16px 32px) mrs(8px 16px)",
       ".x{margin:" + clamp + " 8px;}" + at480 + clamp + " " + calc8 + ";}}" + at1280 + clamp + " 16px;}}"},
      {"two calls share the screens", "mrs(16px 32px) mrs(8px 16px)",
       ".x{margin:16px 8px;}" + at480 + calc16 + " " + calc8 + ";}}" + at1280 + "32px 16px;}}"},
      {"same call twice", "mrs(8px 16px) mrs(8px 16px)",
       ".x{margin:8px 8px;}" + at480 + calc8 + " " + calc8 + ";}}" + at1280 + "16px 16px;}}"},
      {"swapped viewports accepted", "mrs(8px 16px) mrs(1px 2px 1280px 480px)",
       ".x{margin:8px 1px;}" + at480 + calc8 + " 2px;}}" + at1280 + "16px calc(1px + 1 * ((100vw - 1280px) / -800));}}"},
      {"viewports in rem", "mrs(1rem 2rem 30rem 80rem)",
       ".x{margin:1rem;}@media screen and (min-width: 30rem) {.x{margin: calc(1rem + 1 * ((100vw - 30rem) / 50));}}"
       "@media screen and (min-width: 80rem) {.x{margin: 2rem;}}"},
      {"viewport widths are reprinted", "mrs(1px 2px 480.50px 1280px)",
       ".x{margin:1px;}@media screen and (min-width: 480.5px) {.x{margin: calc(1px + 1 * ((100vw - 480.5px) / "
       "799.5));}}@media screen and (min-width: 1280px) {.x{margin: 2px;}}"},
      {"units disagree: unconverted", "mrs(1rem 2rem)", ".x{margin:mrs(1rem 2rem);}"},
      {"size units disagree: unconverted", "mrs(1px 2rem)", ".x{margin:mrs(1px 2rem);}"},
      {"unconverted call stays beside a converted one", "mrs(1rem 2rem) mrs(8px 16px)",
       ".x{margin:mrs(1rem 2rem) 8px;}" + at480 + "mrs(1rem 2rem) " + calc8 + ";}}" + at1280 +
           "mrs(1rem 2rem) 16px;}}"},
      {"glued to following text", "mrs(8px 16px)!important",
       ".x{margin:8px!important;}" + at480 + calc8 + "!important;}}" + at1280 + "16px!important;}}"},
      {"other words copied to every screen", "0 mrs(8px 16px) auto",
       ".x{margin:0 8px auto;}" + at480 + "0 " + calc8 + " auto;}}" + at1280 + "0 16px auto;}}"},
  };
  expect_rules(cases, "margin");
}

TEST_F(FluidSizesTest, InconsistentSizesFail) {
  // The number pattern accepts this digit but the conversion does not, so the message speaks of
  // parsing and not of a missing number.
  const std::string non_ascii_digits = "\xD9\xA1px";  // ARABIC-INDIC DIGIT ONE
  // 400 nines exceed the largest double, which is about 1.8e308, so the pattern matches and the
  // conversion fails.
  const std::string too_large(400, '9');
  // Where several things are wrong, the messages fix the order of the checks: the minimum before
  // the maximum, and units before widths. An mrs call claims its screens even if it stays
  // unconverted, so mrs(1rem 2rem) claims 480 and 1280, and a later call with 320 fails. Two equal
  // widths claim one screen, and the next call then finds an unexpected state.
  const std::vector<RuleCase> cases = {
      {"fluid units differ", "mfs(16px 2rem)", "Invalid input: Units must be consistent"},
      {"fluid units checked before widths", "mfs(16px 2rem 5 5)", "Invalid input: Units must be consistent"},
      {"fluid viewports equal", "mfs(16px 32px 800px 800px)", "Invalid input: Viewport widths must differ"},
      {"empty call", "mfs()", "Invalid input: No numeric value found in: "},
      {"two spaces give an empty piece", "mfs(1px  2px)", "Invalid input: No numeric value found in: "},
      {"size without number", "mrs(a 2px)", "Invalid input: No numeric value found in: a"},
      {"maximum checked after minimum", "mfs(a b)", "Invalid input: No numeric value found in: a"},
      {"viewport without number", "mfs(1px 2px x)", "Invalid input: No numeric value found in: x"},
      {"maximum viewport without number", "mrs(1px 2px 480px y)", "Invalid input: No numeric value found in: y"},
      {"non-ASCII digits", "mfs(" + non_ascii_digits + " 2px)",
       "Invalid input: Failed to parse unit from value: " + non_ascii_digits},
      {"number too large for a double", "mfs(" + too_large + "px 2px)",
       "Invalid input: Failed to parse unit from value: " + too_large + "px"},
      {"error after a converted call", "mfs(1px 2px) mfs(3px 4em)", "Invalid input: Units must be consistent"},
      {"responsive screens differ", "mrs(8px 16px) mrs(1px 2px 320px 1280px)",
       "Invalid input: Different screen sizes are not allowed in one rule"},
      {"screens claimed by an unconverted call", "mrs(1rem 2rem) mrs(1px 2px 320px 1280px)",
       "Invalid input: Different screen sizes are not allowed in one rule"},
      {"responsive viewports equal", "mrs(1px 2px 800px 800px)", "Invalid input: Viewport widths must differ"},
      {"equal viewports among claimed screens", "mrs(1px 2px) mrs(1px 2px 480px 480px)",
       "Invalid input: Viewport widths must differ"},
      {"one claimed screen", "mrs(1rem 2rem 800 800) mrs(1px 2px)",
       "Invalid input: Unexpected screen size state: {\"800\"}"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = rule(c.value);
    ASSERT_FALSE(result.has_value()) << *result;
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(result.error().message(), c.expected);
  }
}

// An empty optional tells the caller that no call was converted, so the plain rule can be used.
// That includes mrs calls left alone because their units differ.
TEST_F(FluidSizesTest, ExpansionGivesNothingWhenTheValueIsUnchanged) {
  const std::vector<std::string> values = {"rgb(0 0 0)", "mrs(1rem 2rem)", "a mrs(1px 2rem) b"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const auto calls = function_call.find_all(value);
    ASSERT_TRUE(calls.has_value());
    const auto result = expand_fluid_sizes(patterns, value, *calls, "margin", ".x");
    ASSERT_TRUE(result.has_value());
    // The expansion succeeded, so just the inner optional is empty.
    EXPECT_FALSE(result->has_value());
  }
  const std::string value = "mfs(16px 32px)  x";
  const auto result = expand_fluid_sizes(patterns, value, *function_call.find_all(value), "margin", ".x");
  ASSERT_TRUE(result.has_value() && result->has_value());
  // The second part is empty because there is no mrs call and so no media rules. The two spaces
  // before "x" have become one.
  EXPECT_EQ(**result, (FluidExpansion{"clamp(16px, 2vw + 6.4px, 32px) x", ""}));
}

TEST_F(FluidSizesTest, ParsesTheFirstUnsignedNumber) {
  struct Case {
    std::string text;
    double expected;
  };
  // The first match in the text counts: ".5rem" gives 5, and "1.px" gives 1 because the fraction
  // needs a digit. A number too small for a double is accepted as 0, while one that is too large
  // is an error.
  const std::vector<Case> cases = {
      {"16px", 16},   {".5rem", 5},  {"-3px", 3},  {"1.25em", 1.25}, {"1.px", 1},
      {"px12.5", 12.5}, {"007", 7}, {"0." + std::string(400, '0') + "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = parse_numeric_value(number, c.text);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(*result, c.expected);
  }
  EXPECT_EQ(parse_numeric_value(number, "").error().message(), "Invalid input: No numeric value found in: ");
  // The pattern takes both digits as one number, so the conversion fails as a whole and does not
  // stop at the leading 1.
  EXPECT_EQ(parse_numeric_value(number, "1\xD9\xA1").error().message(),
            "Invalid input: Failed to parse unit from value: 1\xD9\xA1");
}

}  // namespace
}  // namespace quorvane
