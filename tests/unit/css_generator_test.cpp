/*
 * Runs spell text through the CSS generator and compares the produced rules character for
 * character. The fixture owns the optimizer, the variables and the custom animations, and its
 * generate overloads parse a token, build a CssGenerator over those members and call generate_css.
 * A call ends in one of three ways, which the tests keep apart: an error, an empty optional when
 * the property is unknown, or a GeneratedCss whose extra_css carries keyframes. Tables of cases go
 * through expect_css and expect_errors, while tests that need a hand-built Spell or a look at
 * single fields call generate directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "animations/animations.hpp"
#include "buffer/message_buffer.hpp"
#include "core/css_generator/css_generator_base.hpp"

namespace quorvane {
namespace {

// Counts calls: the generator carries the optimiser for the CSS builder but never uses it.
class CountingOptimizer : public CssOptimizer {
 public:
  Result<std::string> optimize(std::string_view css) const override {
    ++calls;
    return std::string(css);
  }
  // Mutable because optimize is const and still has to count.
  mutable int calls = 0;
};

// A case that leaves extra_css out asserts that no keyframes are produced, since expect_css
// compares the empty optional as well.
struct GenCase {
  std::string name;
  std::string token;
  std::string css;
  std::optional<std::string> extra_css = std::nullopt;
};

// The message is the full error text, including the prefix for its kind, such as "Invalid input:
// ".
struct ErrorCase {
  std::string name;
  std::string token;
  std::string message;
};

// Written out in full so that two built-in animations are pinned to literal text; bounce is
// instead read from the built-in table through builtin_keyframes.
const std::string FADE_IN_KEYFRAMES = "@keyframes fade-in {\n  from {\n    opacity: 0;\n  }\n\n  to {\n    opacity: 1;\n  }\n}";
const std::string ROTATE_IN_KEYFRAMES =
    "@keyframes rotate-in {\n  from {\n    transform: rotate3d(0, 0, 1, -200deg);\n    opacity: 0;\n  }\n\n  to {\n"
    "    transform: translate3d(0, 0, 0);\n    opacity: 1;\n  }\n}";

class CssGeneratorTest : public ::testing::Test {
 protected:
  // The generator keeps the addresses of this member and the two below, so they have to outlive
  // any generator built over them.
  CountingOptimizer optimizer;
  // Sorted by name, as the configuration keeps them.
  std::optional<Variables> variables = Variables{
      {"a", "$b"},       {"b", "green"},      {"color", "red"}, {"color-dark", "#300"}, {"glow", "my-glow"},
      {"my_var", "blue"}, {"primary", "#0af"}, {"white", "#fff"},
      {"z", "$a"},
  };
  // Each entry sets up one situation: my-glow is an ordinary custom animation, bounce shares its
  // name with a built-in, and "fade in" is reached by writing fade_in and puts its rule before the
  // keyframes. In broken, ":hover" stands between the class and the brace, so no placeholder rule
  // is found. In twice, the class appears a second time inside a quoted string.
  CustomAnimations custom_animations = {
      {"my-glow", "@keyframes my-glow {\n  to { opacity: 1; }\n}\n\n.QUORVANE_CSS_ANIMATION {\n  animation-name: my-glow;\n}\n"},
      {"bounce", "@keyframes bounce {}\n.QUORVANE_CSS_ANIMATION {animation-name: custom-bounce;}"},
      {"fade in", ".QUORVANE_CSS_ANIMATION{animation-name:x;}\n@keyframes x{}"},
      {"broken", "@keyframes broken {}\n.QUORVANE_CSS_ANIMATION:hover {animation-name: broken;}"},
      {"twice", ".QUORVANE_CSS_ANIMATION{animation-name:twice;--self:'.QUORVANE_CSS_ANIMATION'}\n@keyframes twice{}"},
  };

  Result<std::optional<GeneratedCss>> generate(const Spell& spell) {
    auto generator = CssGenerator::create(optimizer, variables, custom_animations);
    if (!generator) return fail(generator.error());
    return generate_css(*generator, spell);
  }

  // Parsing has two negative outcomes, an error and an empty optional. The first is passed on; the
  // second means the test's token is wrong, so it is recorded as a failure and an empty Spell
  // stands in, which avoids reading an empty optional.
  Result<std::optional<GeneratedCss>> generate(std::string_view token) {
    auto spell = Spell::create(token, std::nullopt);
    if (!spell) return fail(spell.error());
    if (!*spell) ADD_FAILURE() << "not a spell: " << token;
    return generate(spell->value_or(Spell{}));
  }

  // A failed ASSERT returns from this helper, so later cases of the same table are skipped while
  // the calling test goes on. The trace names the case, as the failing line is shared by the whole
  // table.
  void expect_css(const std::vector<GenCase>& cases) {
    for (const GenCase& c : cases) {
      SCOPED_TRACE(c.name + ": " + c.token);
      const auto result = generate(c.token);
      ASSERT_TRUE(result.has_value()) << result.error().message();
      ASSERT_TRUE(result->has_value());
      EXPECT_EQ((*result)->css, c.css);
      EXPECT_EQ((*result)->extra_css, c.extra_css);
    }
  }

  void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(c.name + ": " + c.token);
      const auto result = generate(c.token);
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), c.message);
    }
  }

  // Splits the built-in template with the same function the generator's errors and output depend
  // on and keeps the keyframes half. The name has to be a built-in whose template holds a
  // placeholder rule, because the result is dereferenced unchecked.
  static std::string builtin_keyframes(std::string_view name) {
    const auto placeholder = *Regex::compile(R"((?m)(\.QUORVANE_CSS_ANIMATION\s*\{[^}]*\}))");
    return split_animation_template(placeholder, builtin_animations().at(name), name)->first;
  }
};

TEST_F(CssGeneratorTest, CreateCompilesThePatternsAndBorrowsTheRest) {
  auto generator = CssGenerator::create(optimizer, variables, custom_animations);
  ASSERT_TRUE(generator.has_value()) << generator.error().message();
  // Comparing addresses rather than contents shows that the generator refers to the caller's
  // objects and holds no copies.
  EXPECT_EQ(&generator->optimizer(), &optimizer);
  EXPECT_EQ(&generator->variables(), &variables);
  EXPECT_EQ(&generator->custom_animations(), &custom_animations);

  // One generator serves four spells: a plain property, a responsive size inside an area, and both
  // animation forms, so the zero count below covers these different routes.
  for (const char* token : {"c=red", "md__m=mrs(16px_32px)", "anim=fade-in", "q-anim=fade-in"}) {
    auto spell = Spell::create(token, std::nullopt);
    ASSERT_TRUE(spell.has_value() && spell->has_value());
    const auto result = generate_css(*generator, **spell);
    ASSERT_TRUE(result.has_value() && result->has_value());
  }
  EXPECT_EQ(optimizer.calls, 0);
}

TEST_F(CssGeneratorTest, GeneratesSelectorsAndWrapsTheArea) {
  auto result = generate("md__hover:c=$primary");
  ASSERT_TRUE(result.has_value() && result->has_value());
  // The class name keeps the token as written, with $primary escaped, while the declaration gets
  // the variable's value. The full selector ends in :hover; the base selector stops before it.
  EXPECT_EQ(**result, (GeneratedCss{R"(@media (min-width: 768px){.md\_\_hover\:c\=\$primary:hover{color:#0af;}})",
                                    R"(.md\_\_hover\:c\=\$primary:hover)", R"(.md\_\_hover\:c\=\$primary)",
                                    std::nullopt}));

  // The braces hold a selector suffix and the comma separates effects. Each effect adds its own
  // pseudo-class, and the suffix follows them with underscores turned into spaces, giving
  // ":focus:hover > p".
  result = generate("{_>_p}focus,hover:bg=blue");
  ASSERT_TRUE(result.has_value() && result->has_value());
  EXPECT_EQ((*result)->selector, R"(.\{\_\>\_p\}focus\,hover\:bg\=blue:focus:hover > p)");
  EXPECT_EQ((*result)->base_selector, R"(.\{\_\>\_p\}focus\,hover\:bg\=blue)");

  // Area names are case-sensitive: sm stands for a min-width query, but SM matches no name and
  // goes into the @media rule unchanged.
  expect_css({
      {"full property name", "color=red", R"(.color\=red{color:red;})"},
      {"raw media area", "screen_and_(max-width:_600px)__c=red",
       R"(@media screen and (max-width: 600px){.screen\_and\_\(max-width\:\_600px\)\_\_c\=red{color:red;}})"},
      {"unknown area wrapped as written", "SM__c=red", R"(@media SM{.SM\_\_c\=red{color:red;}})"},
  });
}

TEST_F(CssGeneratorTest, PropertyResolution) {
  expect_css({
      {"custom property keeps its name", "--brand=#f00_!important",
       R"(.--brand\=\#f00\_\!important{--brand:#f00 !important;})"},
      {"two hyphens alone are a custom property", "--=1", R"(.--\=1{--:1;})"},
      {"custom property takes the general arm", "--size=mfs(16px_32px)",
       R"(.--size\=mfs\(16px\_32px\){--size:clamp(16px, 2vw + 6.4px, 32px);})"},
  });
  // An unknown property is no error but an empty result. One hyphen does not make a custom
  // property, and names are matched with their case.
  for (const char* token : {"-=1", "foo=bar", "Color=red", "=red"}) {
    SCOPED_TRACE(token);
    const auto result = generate(token);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
  }
}

TEST_F(CssGeneratorTest, UnknownPropertyStillQueuesTheSpaceNotice) {
  // The message list outlives a single call, so the checks count from its size at the start
  // instead of expecting an empty list.
  const auto before = get_messages().size();
  const auto result = generate("foo=a b");
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_EQ(get_messages().size(), before + 1);

  // A literal space is left unescaped in the selector, and this spell adds one more notice to the
  // one above.
  expect_css({{"space kept in selector and value", "c=red blue", ".c\\=red blue{color:red blue;}"}});
  EXPECT_EQ(get_messages().size(), before + 2);
}

TEST_F(CssGeneratorTest, EmptyClassTextFailsBeforeThePropertyIsLookedUp) {
  // Built by hand with raw_spell left empty. The property foo is unknown and would otherwise give
  // an empty result, so the error shows which check comes first.
  Spell spell;
  spell.component = "foo";
  spell.component_target = "bar";
  const auto result = generate(spell);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::InvalidSpellFormat);
  EXPECT_EQ(result.error().message(), "Invalid spell format: ");
}

TEST_F(CssGeneratorTest, RewritesUnderscoresAndVariables) {
  // Underscores become spaces first, then the variables are applied once each in name order. So $a
  // becomes $b and, at b, green, while $z becomes $a after a has had its turn and stays. For
  // $color-dark, color comes first and leaves "red-dark", which color-dark no longer matches. The
  // space in "$my var" keeps my_var from matching.
  expect_css({
      {"shorter name replaced first", "c=$color-dark", R"(.c\=\$color-dark{color:red-dark;})"},
      {"later variable rewrites an earlier value", "c=$a", R"(.c\=\$a{color:green;})"},
      {"earlier variable does not rewrite a later value", "c=$z", R"(.c\=\$z{color:$a;})"},
      {"name with underscore never matches", "c=$my_var", R"(.c\=\$my\_var{color:$my var;})"},
      {"missing variable stays", "c=$missing", R"(.c\=\$missing{color:$missing;})"},
      {"every occurrence replaced", "m=$b_$b", R"(.m\=\$b\_\$b{margin:green green;})"},
      {"each underscore is one space", "m=0_auto", R"(.m\=0\_auto{margin:0 auto;})"},
  });

  Spell spell;
  // The selector comes from raw_spell alone, and the declaration from component and
  // component_target, so the two can differ here.
  spell.raw_spell = "x";
  spell.component = "c";
  spell.component_target = "a__b_$primary";
  auto result = generate(spell);
  ASSERT_TRUE(result.has_value() && result->has_value());
  EXPECT_EQ((*result)->css, ".x{color:a  b #0af;}");

  // Without variables the dollar text passes through, yet underscores are still replaced.
  variables.reset();
  result = generate(spell);
  ASSERT_TRUE(result.has_value() && result->has_value());
  EXPECT_EQ((*result)->css, ".x{color:a  b $primary;}");
}

TEST_F(CssGeneratorTest, GeneralArmAppliesColourFunctionsThenFluidSizes) {
  // The fluid size grows from 16px at 480px to 32px at 1280px: the slope is 16 / 800, or 2vw, and
  // the offset is 16 - 0.02 * 480 = 6.4px. The responsive form reaches the same ends with three
  // rules, so at 880px it gives 16 + 16 * 400 / 800 = 24px. Its media queries are nested inside
  // the one for md. Darkening by 10 lowers HSL lightness by ten points, from 40% to 30% for
  // #336699.
  expect_css({
      {"colour function", "c=q-darken(#336699_10)", R"(.c\=q-darken\(\#336699\_10\){color:#264d73;})"},
      {"colour function through a variable", "c=q-darken($white_10)",
       R"(.c\=q-darken\(\$white\_10\){color:#e6e6e6;})"},
      {"fluid size", "font-sz=mfs(16px_32px)",
       R"(.font-sz\=mfs\(16px\_32px\){font-size:clamp(16px, 2vw + 6.4px, 32px);})"},
      {"responsive size inside the area",
       "md__m=mrs(16px_32px)",
       R"(@media (min-width: 768px){.md\_\_m\=mrs\(16px\_32px\){margin:16px;})"
       R"(@media screen and (min-width: 480px) {.md\_\_m\=mrs\(16px\_32px\){margin: calc(16px + 16 * ((100vw - 480px) / 800));}})"
       R"(@media screen and (min-width: 1280px) {.md\_\_m\=mrs\(16px\_32px\){margin: 32px;}}})"},
      {"other call unchanged", "bg=rgb(0_0_0)", R"(.bg\=rgb\(0\_0\_0\){background:rgb(0 0 0);})"},
  });
}

TEST_F(CssGeneratorTest, GeneralArmErrors) {
  // The second case mixes the default screens, 480px to 1280px, with an explicit 320px to 1280px.
  expect_errors({
      {"fluid units", "font-sz=mfs(16px_2rem)", "Invalid input: Units must be consistent"},
      {"responsive screens", "m=mrs(1px_2px)_mrs(1px_2px_320px_1280px)",
       "Invalid input: Different screen sizes are not allowed in one rule"},
  });
}

TEST_F(CssGeneratorTest, AnimationArms) {
  // The custom bounce has empty keyframes, so comparing with the built-in text shows which of the
  // two was chosen.
  const std::string bounce = builtin_keyframes("bounce");
  const std::string my_glow = "@keyframes my-glow {\n  to { opacity: 1; }\n}";
  // For the animation properties, the value is taken word by word between spaces: built-in names
  // are tried before custom ones, and "fade-in,bounce" is one word that matches neither. The
  // declaration stays as written and the keyframes go to extra_css, outside the area's media
  // query. With q-anim the template's own rule is used instead, its placeholder class replaced by
  // the full selector, effects included.
  expect_css({
      {"animation with a built-in name", "anim=bounce_1s_infinite",
       R"(.anim\=bounce\_1s\_infinite{animation:bounce 1s infinite;})", bounce},
      {"animation-name", "anim-n=fade-in", R"(.anim-n\=fade-in{animation-name:fade-in;})", FADE_IN_KEYFRAMES},
      {"first built-in name wins", "animation=1s_ease-in-out_fade-in_bounce",
       R"(.animation\=1s\_ease-in-out\_fade-in\_bounce{animation:1s ease-in-out fade-in bounce;})", FADE_IN_KEYFRAMES},
      {"built-in after a custom name wins", "anim=my-glow_2s_bounce",
       R"(.anim\=my-glow\_2s\_bounce{animation:my-glow 2s bounce;})", bounce},
      {"custom name", "anim=my-glow_2s", R"(.anim\=my-glow\_2s{animation:my-glow 2s;})", my_glow},
      {"custom name through a variable", "anim=$glow", R"(.anim\=\$glow{animation:my-glow;})", my_glow},
      {"no animation named", "anim=fade-in,bounce", R"(.anim\=fade-in\,bounce{animation:fade-in,bounce;})"},
      {"no colour step", "anim=q-darken(#fff_10)", R"(.anim\=q-darken\(\#fff\_10\){animation:q-darken(#fff 10);})"},
      {"no fluid step", "anim=mfs(1px_2px)", R"(.anim\=mfs\(1px\_2px\){animation:mfs(1px 2px);})"},
      {"area wraps the rule, not the keyframes", "md__anim=fade-in",
       R"(@media (min-width: 768px){.md\_\_anim\=fade-in{animation:fade-in;}})", FADE_IN_KEYFRAMES},
      {"q-anim worked example", "q-anim=rotate-in",
       ".q-anim\\=rotate-in {\n  animation-name: rotate-in;\n  transform-origin: center;\n}", ROTATE_IN_KEYFRAMES},
      {"q-anim with effects and area", "sm__hover:q-anim=fade-in",
       "@media (min-width: 640px){.sm\\_\\_hover\\:q-anim\\=fade-in:hover {\n  animation-name: fade-in;\n}}",
       FADE_IN_KEYFRAMES},
      {"q-anim prefers the built-in", "q-anim=bounce",
       ".q-anim\\=bounce {\n  animation-name: bounce;\n  transform-origin: center bottom;\n}", bounce},
      {"q-anim custom", "q-anim=my-glow", ".q-anim\\=my-glow {\n  animation-name: my-glow;\n}", my_glow},
      {"q-anim custom name with a space", "q-anim=fade_in", ".q-anim\\=fade\\_in{animation-name:x;}", "@keyframes x{}"},
      {"q-anim replaces every placeholder class", "hover:q-anim=twice",
       ".hover\\:q-anim\\=twice:hover{animation-name:twice;--self:'.hover\\:q-anim\\=twice:hover'}",
       "@keyframes twice{}"},
  });
}

TEST_F(CssGeneratorTest, AnimationErrors) {
  // Here q-anim compares the whole value, so "bounce 1s" fails although anim accepts it. An
  // unmatched name is an error for q-anim, whereas anim keeps the value and adds no keyframes.
  expect_errors({
      {"q-anim names nothing", "q-anim=nope", "Invalid spell format: nope"},
      {"q-anim needs one whole name", "q-anim=bounce_1s", "Invalid spell format: bounce 1s"},
      {"q-anim is case-sensitive", "q-anim=Bounce", "Invalid spell format: Bounce"},
      {"q-anim custom without placeholder rule", "q-anim=broken",
       "Invalid input: No keyframes found in animation: broken"},
      {"animation custom without placeholder rule", "anim=broken_1s",
       "Invalid input: No keyframes found in animation: broken"},
  });
}

}  // namespace
}  // namespace quorvane
