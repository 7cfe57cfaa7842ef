// Cutting animation templates into keyframes and placeholder rule, and finding the
// keyframes that an "animation" or "animation-name" value names (built in before custom).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "animations/animations.hpp"
#include "animations/animations_test_hooks.hpp"

namespace quorvane {
namespace {

// Matches the class, optional white space and a block up to the first closing brace; [^}]* crosses
// line ends by itself. Since only white space may stand before the brace,
// ".QUORVANE_CSS_ANIMATION:hover {" does not match. The static keeps one compiled regex for all
// tests.
const Regex& placeholder() {
  static const Regex regex = *Regex::compile(R"((?m)(\.QUORVANE_CSS_ANIMATION\s*\{[^}]*\}))");
  return regex;
}

// The keyframes text of a built-in template: everything before its placeholder rule.
std::string builtin_keyframes(std::string_view name) {
  // Cuts the table's text directly and not through split_animation_template, so the lookup tests
  // do not check the splitter against itself.
  const std::string_view text = builtin_animations().at(name);
  return std::string(text.substr(0, text.find("\n\n.QUORVANE_CSS_ANIMATION")));
}

// The keyframes are all the text outside the first match, trimmed at both ends. Text after the
// rule therefore survives: with two rules, the second stays in the keyframes, and a rule cut at
// its first closing brace leaves "c: d; }" in front of them.
TEST(SplitAnimationTemplateTest, CutsOutTheFirstPlaceholderRule) {
  struct Case {
    std::string name;
    std::string text;
    std::string keyframes;
    std::string rule;
  };
  // Has line breaks and nested braces of its own, so a case fails if trimming or matching reaches
  // inside the keyframes.
  const std::string kf = "@keyframes glow {\n  to {\n    opacity: 1;\n  }\n}";
  const std::vector<Case> cases = {
      {"rule after the keyframes", kf + "\n\n.QUORVANE_CSS_ANIMATION {\n  animation-name: glow;\n}\n", kf,
       ".QUORVANE_CSS_ANIMATION {\n  animation-name: glow;\n}"},
      {"rule before the keyframes", ".QUORVANE_CSS_ANIMATION {\n  animation-name: glow;\n}\n\n" + kf + "\n", kf,
       ".QUORVANE_CSS_ANIMATION {\n  animation-name: glow;\n}"},
      {"two rules: the second stays",
       ".QUORVANE_CSS_ANIMATION { animation-name: glow; }\n" + kf + "\n.QUORVANE_CSS_ANIMATION { color: red; }",
       kf + "\n.QUORVANE_CSS_ANIMATION { color: red; }", ".QUORVANE_CSS_ANIMATION { animation-name: glow; }"},
      {"no white space before the brace", kf + ".QUORVANE_CSS_ANIMATION{animation-name:glow}", kf,
       ".QUORVANE_CSS_ANIMATION{animation-name:glow}"},
      {"Unicode white space before the brace", kf + "\n.QUORVANE_CSS_ANIMATION\u00a0\u2003{a:b}", kf,
       ".QUORVANE_CSS_ANIMATION\u00a0\u2003{a:b}"},
      {"the rule ends at the first closing brace", ".QUORVANE_CSS_ANIMATION { a: b; } c: d; }\n" + kf,
       "c: d; }\n" + kf, ".QUORVANE_CSS_ANIMATION { a: b; }"},
      {"Unicode white space trimmed from the keyframes", "\u3000\n " + kf + " \u2028.QUORVANE_CSS_ANIMATION {}\u00a0",
       kf, ".QUORVANE_CSS_ANIMATION {}"},
      {"nothing but the rule", ".QUORVANE_CSS_ANIMATION {\n  animation-name: glow;\n}", "",
       ".QUORVANE_CSS_ANIMATION {\n  animation-name: glow;\n}"},
      {"a hover rule is passed over", ".QUORVANE_CSS_ANIMATION:hover { a: b; }\n.QUORVANE_CSS_ANIMATION { c: d; }",
       ".QUORVANE_CSS_ANIMATION:hover { a: b; }", ".QUORVANE_CSS_ANIMATION { c: d; }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parts = split_animation_template(placeholder(), c.text, "glow");
    // An assertion, because the next lines dereference the result; a failure ends the test and the
    // remaining cases do not run.
    ASSERT_TRUE(parts.has_value()) << parts.error().message();
    EXPECT_EQ(parts->first, c.keyframes);
    EXPECT_EQ(parts->second, c.rule);
  }
}

// Each text misses the pattern in one way: no rule at all, a pseudo-class or suffix after the
// name, other letter case, no leading dot, or no closing brace.
TEST(SplitAnimationTemplateTest, TextWithoutPlaceholderRuleFails) {
  const std::vector<std::string> texts = {
      "",
      "@keyframes glow { to { opacity: 1; } }",
      ".QUORVANE_CSS_ANIMATION:hover { animation-name: glow; }",
      ".QUORVANE_CSS_ANIMATION-x { animation-name: glow; }",
      ".quorvane_css_animation { animation-name: glow; }",
      "QUORVANE_CSS_ANIMATION { animation-name: glow; }",
      ".QUORVANE_CSS_ANIMATION { animation-name: glow;",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // "my glow" occurs in none of the texts, so the name in the message can only come from this
    // argument.
    const auto parts = split_animation_template(placeholder(), text, "my glow");
    ASSERT_FALSE(parts.has_value());
    EXPECT_EQ(parts.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(parts.error().message(), "Invalid input: No keyframes found in animation: my glow");
  }
}

TEST(SplitAnimationTemplateTest, EveryBuiltinTemplateSplitsIntoKeyframesAndRule) {
  for (const auto& [name, text] : builtin_animations()) {
    SCOPED_TRACE(std::string(name));
    const auto parts = split_animation_template(placeholder(), text, name);
    ASSERT_TRUE(parts.has_value());
    const std::size_t rule_at = text.find(".QUORVANE_CSS_ANIMATION");
    // This fixes the layout of a built-in template: keyframes, one blank line, the rule, one final
    // line feed. With the rule at 100 in a text of 160 bytes, the keyframes are the first 98 bytes
    // and the rule is the 59 bytes from 100. A new template with other spacing fails here.
    EXPECT_EQ(parts->first, text.substr(0, rule_at - 2));
    EXPECT_EQ(parts->second, text.substr(rule_at, text.size() - rule_at - 1));
  }
  // The loop derives its expectations from the table itself, so one template is also compared with
  // literal text.
  const auto rotate_in = split_animation_template(placeholder(), builtin_animations().at("rotate-in"), "rotate-in");
  ASSERT_TRUE(rotate_in.has_value());
  EXPECT_EQ(rotate_in->first,
            "@keyframes rotate-in {\n  from {\n    transform: rotate3d(0, 0, 1, -200deg);\n    opacity: 0;\n  }\n\n"
            "  to {\n    transform: translate3d(0, 0, 0);\n    opacity: 1;\n  }\n}");
  EXPECT_EQ(rotate_in->second, ".QUORVANE_CSS_ANIMATION {\n  animation-name: rotate-in;\n  transform-origin: center;\n}");
}

// The words are tried in order against the built-in table, and only if none matches are they tried
// against the custom one. So "my-glow 2s bounce" gives bounce although my-glow comes first, while
// "other my-glow" gives the first custom match.
TEST(FindAnimationKeyframesTest, FirstNamedAnimationWinsBuiltInBeforeCustom) {
  const std::string glow_keyframes = "@keyframes my-glow {\n  to {\n    opacity: 0.5;\n  }\n}";
  // "bounce" repeats a built-in name to test precedence, and "my-bad" has no placeholder rule, so
  // a lookup that reaches its text fails instead of returning keyframes.
  const CustomAnimations custom = {
      {"my-glow", glow_keyframes + "\n\n.QUORVANE_CSS_ANIMATION {\n  animation-name: my-glow;\n}\n"},
      {"bounce", "@keyframes bounce { to { opacity: 0; } }\n.QUORVANE_CSS_ANIMATION { animation-name: bounce; }"},
      {"other", "@keyframes other {}\n.QUORVANE_CSS_ANIMATION {}"},
      {"my-bad", "@keyframes my-bad { to { opacity: 0; } }"},
  };
  struct Case {
    std::string value;
    // Empty means that no word names an animation. That is a successful lookup, distinct from the
    // error for a template that cannot be split.
    std::optional<std::string> keyframes;
  };
  const std::vector<Case> cases = {
      {"bounce 1s infinite", builtin_keyframes("bounce")},
      {"1s ease-in-out fade-in bounce", builtin_keyframes("fade-in")},
      {"my-glow 2s bounce", builtin_keyframes("bounce")},
      {"my-glow 2s", glow_keyframes},
      {"other my-glow", "@keyframes other {}"},
      {"bounce", builtin_keyframes("bounce")},  // a custom animation never shadows a built-in one
      {"fade-in,bounce", std::nullopt},          // one word that names nothing
      {"Bounce", std::nullopt},
      {"bounce, 1s", std::nullopt},
      {"2s linear infinite", std::nullopt},
      {"  \t\nrotate-in\r\n ", builtin_keyframes("rotate-in")},
      {"1s\u00a0rotate-in", builtin_keyframes("rotate-in")},    // no-break space separates words
      {"1s\u3000rotate-in", builtin_keyframes("rotate-in")},    // ideographic space too
      {"1s\u200brotate-in", std::nullopt},                      // zero-width space is not white space
      {"my-bad bounce", builtin_keyframes("bounce")},           // the custom pass never starts
      {"\xff bounce", builtin_keyframes("bounce")},             // a stray byte is a word of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto found = find_animation_keyframes(custom, placeholder(), c.value);
    ASSERT_TRUE(found.has_value()) << found.error().message();
    EXPECT_EQ(*found, c.keyframes);
  }
}

TEST(FindAnimationKeyframesTest, CustomTextWithoutPlaceholderRuleFails) {
  const CustomAnimations custom = {{"my-bad", "@keyframes my-bad { to { opacity: 0; } }"}};
  // "fade-in-x" shows that whole words are compared: were the built-in fade-in matched as a
  // prefix, the lookup would succeed and never reach my-bad.
  for (const std::string value : {"my-bad", "2s my-bad", "my-bad fade-in-x"}) {
    SCOPED_TRACE(value);
    const auto found = find_animation_keyframes(custom, placeholder(), value);
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error().message(), "Invalid input: No keyframes found in animation: my-bad");
  }
}

TEST(FindAnimationKeyframesTest, EachCallReturnsItsOwnCopy) {
  const CustomAnimations custom;
  auto first = find_animation_keyframes(custom, placeholder(), "bounce");
  const auto second = find_animation_keyframes(custom, placeholder(), "bounce");
  // Checks both layers, the result and the optional inside it, before the double dereference
  // below.
  ASSERT_TRUE(first && *first && second && *second);
  (**first)[0] = '#';
  // The overwritten first character must show up neither in the other result nor in the table.
  EXPECT_EQ(**second, builtin_keyframes("bounce"));
  EXPECT_EQ(builtin_animations().at("bounce").front(), '@');
}

// True when lookups over values without words leave the table unbuilt and the first
// value with a word builds it.
bool table_built_only_by_a_word() {
  // The text "x" has no placeholder rule, so a lookup that wrongly picked this entry would return
  // an error and turn ok false.
  const CustomAnimations custom = {{"fade", "x"}};
  // The answer means something only if nothing in this process has built the table yet, so that is
  // checked first.
  bool ok = !builtin_animations_built();
  for (const char* value : {"", " ", "\t\n\r \u00a0\u3000"}) {
    const auto found = find_animation_keyframes(custom, placeholder(), value);
    ok = ok && found.has_value() && !found->has_value();
  }
  ok = ok && !builtin_animations_built();
  // "2s" names no animation, but finding that out takes a look at the table, so the result is
  // empty and the table is built.
  const auto found = find_animation_keyframes(custom, placeholder(), "2s");
  return ok && found.has_value() && !found->has_value() && builtin_animations_built();
}

TEST(FindAnimationKeyframesDeathTest, ValuesWithoutWordsDoNotBuildTheTable) {
  // Runs in a fresh process: the table is process-wide and other tests build it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The check runs in the child process, so its answer has to travel back as the exit code: 0 for
  // true, 1 for false. Calling the helper outside this statement would run it in the parent, where
  // the table may already exist.
  EXPECT_EXIT(std::exit(table_built_only_by_a_word() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane
