/*
 * Checks how the CSS of single spells becomes one sheet: media blocks with the same query are
 * merged, generated CSS is reused from a cache, and a very long selector is replaced while the
 * optimiser works. The grouping cases use handmade rules, while the other tests generate CSS from
 * real spells. The recording optimiser returns its input and keeps what it received, so a test can
 * compare both the result and the texts sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/css_builder/sheet_assembly.hpp"
#include "core/css_generator/class_selector.hpp"
#include "test_doubles.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
using testing_support::NoticeWatch;
using testing_support::RecordingOptimizer;

// Builds a part by hand from its text. The media flag has to be read before the text is moved into
// the rule.
SpellCss rule(std::string text) {
  SpellCss part;
  part.is_media = text.starts_with("@media");
  part.rule = std::move(text);
  return part;
}

// The pointers lead into the given vector, so it must outlive them and must not grow while they
// are in use.
std::vector<const SpellCss*> pointers(const std::vector<SpellCss>& parts) {
  std::vector<const SpellCss*> out;
  for (const SpellCss& part : parts) out.push_back(&part);
  return out;
}

TEST(SheetAssemblyTest, OnlyAdjacentSingleBlocksOfOneQueryAreGrouped) {
  const std::string md = "@media (min-width: 768px)";
  const std::string lg = "@media (min-width: 1024px)";
  struct Case {
    std::string name;
    std::vector<std::string> rules;
    std::string grouped;
  };
  // Plain rules come first, then media rules by width, and neighbours with the same query text
  // share one block: the first case brings both 768px rules together ahead of the 1024px one. A
  // block whose braces cannot be counted for certain stays whole, since cutting at the wrong brace
  // would break the sheet. In the last case equal widths keep their input order a, b, a, so the
  // two (a) blocks never meet.
  const std::vector<Case> cases = {
      {"equal queries, sorted next to each other",
       {md + "{.a{x:1}}", ".p{x:0}", lg + "{.c{x:3}}", md + "{.b{x:2}}"},
       ".p{x:0}" + md + "{.a{x:1}.b{x:2}}" + lg + "{.c{x:3}}"},
      {"nested blocks stay inside", {md + "{.a{x:1}@media (a){.a{y:1}}}", md + "{.b{x:2}}"},
       md + "{.a{x:1}@media (a){.a{y:1}}.b{x:2}}"},
      // Without a width, media rules sort by their bytes.
      {"equal text only: spacing differs", {"@media (a){.a{x:1}}", "@media  (a){.b{x:1}}"},
       "@media  (a){.b{x:1}}@media (a){.a{x:1}}"},
      {"a quote may hide a brace", {"@media (a){.a{content:'}'}}", "@media (a){.b{x:1}}"},
       "@media (a){.a{content:'}'}}@media (a){.b{x:1}}"},
      {"a comment may hide a brace", {"@media (a){.a{x:1/*}*/}}", "@media (a){.b{x:1}}"},
       "@media (a){.a{x:1/*}*/}}@media (a){.b{x:1}}"},
      {"url() may hide a brace", {"@media (a){.a{b:url(x{)}}", "@media (a){.b{x:1}}"},
       "@media (a){.a{b:url(x{)}}@media (a){.b{x:1}}"},
      {"escaped braces are no braces", {"@media (a){.a\\{{x:1}}", "@media (a){.b\\}{x:1}}"},
       "@media (a){.a\\{{x:1}.b\\}{x:1}}"},
      {"more than one block", {"@media (a){.a{x:1}}.z{y:1}", "@media (a){.b{x:1}}"},
       "@media (a){.a{x:1}}.z{y:1}@media (a){.b{x:1}}"},
      {"unbalanced", {"@media (a){.a{x:1}", "@media (a){.b{x:1}}"}, "@media (a){.a{x:1}@media (a){.b{x:1}}"},
      {"a run broken by another query of the same width",
       {md + " and (a){.a{x:1}}", md + " and (b){.b{x:1}}", md + " and (a){.c{x:1}}"},
       md + " and (a){.a{x:1}}" + md + " and (b){.b{x:1}}" + md + " and (a){.c{x:1}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SpellCss> parts;
    for (const std::string& text : c.rules) parts.push_back(rule(text));
    const auto text = optimizer_text(pointers(parts), SheetOptions{});
    // There are two levels to check: the outer one says that no error occurred, the inner one that
    // a text was made.
    ASSERT_TRUE(text.has_value() && text->has_value());
    EXPECT_EQ(**text, c.grouped);
    const auto plain = optimizer_text(pointers(parts), SheetOptions{false, false});
    ASSERT_TRUE(plain.has_value());
    // With both options off the call still succeeds but gives no text.
    EXPECT_FALSE(plain->has_value());
  }
}

TEST(SheetAssemblyTest, AReusedSpellQueuesTheNoticesOfItsGeneration) {
  RecordingOptimizer optimizer;
  const std::optional<Variables> variables;
  const CustomAnimations animations;
  const CssGenerator generator = *CssGenerator::create(optimizer, variables, animations);
  const Spell spaced = **Spell::create("q!c=red m=0;", std::nullopt);
  const Spell plain = **Spell::create("c=red", std::nullopt);
  NoticeWatch notices;
  SpellCssCache cache;
  for (int round = 0; round < 3; ++round) {
    auto first = cache.get(generator, spaced);
    // The second lookup comes before the first result is read, so that result must stay usable
    // while the cache takes in another spell.
    auto second = cache.get(generator, plain);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)->space_notices, 2u);
    EXPECT_EQ((*first)->token, "q!c=red m=0;");
  }
  // Three rounds with two notices each make six: a cached spell queues its notices again on each
  // use, not just when it is generated.
  EXPECT_EQ(notices.added(), std::vector<std::string>(6, std::string(SPACE_NOTICE)));

  NoticeWatch deferred_notices;
  // The count runs on across the process and already includes the rounds above, so only the
  // difference is checked.
  const std::size_t before = space_notices_raised();
  {
    // While the deferral lives, notices are counted but not queued. The list is read after the
    // block has ended, so ending the deferral does not queue them either.
    const SpaceNoticeDeferral deferral;
    ASSERT_TRUE(cache.get(generator, spaced));
  }
  EXPECT_EQ(space_notices_raised() - before, 2u);
  EXPECT_EQ(deferred_notices.added(), std::vector<std::string>{});
}

TEST(SheetAssemblyTest, ALongTemplateSelectorIsStoodInAndPutBack) {
  RecordingOptimizer optimizer;
  const std::optional<Variables> variables;
  const CustomAnimations animations;
  const CssGenerator generator = *CssGenerator::create(optimizer, variables, animations);
  std::string token = "q!";
  // Builds one template of 800 pieces, q!p=0px--p=1px and so on, with the separator between pieces
  // only. The finished token is 7091 characters long.
  for (int i = 0; i < 800; ++i) token += (i ? "--p=" : "p=") + std::to_string(i) + "px";
  token += ';';
  const std::vector<Spell> spells = {**Spell::create(token, std::nullopt), **Spell::create("c=red", std::nullopt)};

  auto stood_in = assemble_sheet(generator, spells, nullptr);
  ASSERT_TRUE(stood_in.has_value());
  // The recording optimiser hands its input back, so the output is the plain join itself.
  auto parts = spell_css_of(generator, spells, false);
  ASSERT_TRUE(parts.has_value());
  std::vector<const SpellCss*> plain_parts;
  for (const SpellCss& part : *parts) plain_parts.push_back(&part);
  const auto joined = joined_sheet(plain_parts);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(*stood_in, *joined);
  // Sent: the selector alone to learn its printed form, then the sheet with the short class.
  ASSERT_EQ(optimizer.received.size(), 2u);
  // The sheet contains the long selector, so a text below a hundredth of its size cannot have
  // carried it.
  EXPECT_LT(optimizer.received[1].size(), stood_in->size() / 100);
}

}  // namespace
}  // namespace quorvane
