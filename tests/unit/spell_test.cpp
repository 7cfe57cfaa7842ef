#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "core/spell/spell.hpp"

namespace quorvane {
namespace {

// A plain spell of component and target, as the parser makes it from "component=target".
Spell plain(std::string component, std::string target) {
  Spell spell;
  spell.raw_spell = component + "=" + target;
  spell.component = std::move(component);
  spell.component_target = std::move(target);
  return spell;
}

// A template record of the inner text and its parts.
Spell template_of(std::string raw, std::vector<Spell> parts) {
  Spell spell;
  spell.raw_spell = std::move(raw);
  spell.scroll_spells = std::move(parts);
  spell.with_template = true;
  return spell;
}

// A scroll used without "=": the whole remainder is the component.
Spell scroll_use(std::string raw, std::string component, std::optional<std::vector<Spell>> parts) {
  Spell spell;
  spell.raw_spell = std::move(raw);
  spell.component = std::move(component);
  spell.scroll_spells = std::move(parts);
  return spell;
}

Spell with(Spell spell, auto&& change) {
  change(spell);
  return spell;
}

const std::optional<ScrollMap> SCROLLS = ScrollMap{
    {"btn", {"p=$", "c=$", "bd=none"}},
    {"card", {"p=1rem", "bd=none"}},
    {"empty", {}},
    {"p", {"c=red"}},  // named like a property alias: never expanded
};

enum class Outcome { Spell, None, Error };

struct Case {
  std::string token;
  Outcome outcome;
  Spell spell{};
  std::string error{};
};

TEST(SpellTest, ParsesTokens) {
  const std::vector<Case> cases = {
      {"color=red", Outcome::Spell, plain("color", "red")},
      {"md__hover:bg-c=blue", Outcome::Spell, with(plain("bg-c", "blue"), [](Spell& s) {
         s.raw_spell = "md__hover:bg-c=blue";
         s.area = "md";
         s.effects = "hover";
       })},
      {"lg__{_>_p}focus,hover:c=#fff", Outcome::Spell, with(plain("c", "#fff"), [](Spell& s) {
         s.raw_spell = "lg__{_>_p}focus,hover:c=#fff";
         s.area = "lg";
         s.focus = "_>_p";
         s.effects = "focus,hover";
       })},
      {"{[data-x]}p=1rem", Outcome::Spell, with(plain("p", "1rem"), [](Spell& s) {
         s.raw_spell = "{[data-x]}p=1rem";
         s.focus = "[data-x]";
       })},
      {"x}y=1", Outcome::Spell, with(plain("y", "1"), [](Spell& s) {
         s.raw_spell = "x}y=1";
         s.focus = "x";
       })},
      {"p=a=b", Outcome::Spell, plain("p", "a=b")},
      {"foo=bar", Outcome::Spell, plain("foo", "bar")},
      {"content=a:b", Outcome::None},
      {"content=a__b", Outcome::None},
      {"flex", Outcome::None},
      {"q!color=red--p=1rem;", Outcome::Spell,
       template_of("color=red--p=1rem", {plain("color", "red"), plain("p", "1rem")})},
      {"q!foo--bar;", Outcome::Spell,
       template_of("foo--bar", {})},
      {"q!color=var(--x);", Outcome::Spell,
       template_of("color=var(--x)", {plain("color", "var(")})},
      {"q!;", Outcome::None},
      {"q!--;", Outcome::None},
      {"btn=1rem_red", Outcome::Spell, with(plain("btn", "1rem_red"), [](Spell& s) {
         s.scroll_spells = std::vector{plain("p", "1rem"), plain("c", "red"), plain("bd", "none")};
       })},
      {"btn=1rem", Outcome::Spell,
       with(plain("btn", "1rem"), [](Spell& s) { s.scroll_spells = std::vector{plain("p", "1rem")}; })},
      {"btn=1rem_red_x", Outcome::Error, {}, "Invalid input: Not all variables used in scroll 'btn'. Expected 3, but used 2"},
      {"btn", Outcome::Error, {}, "Invalid input: Not all variables used in scroll 'btn'. Expected 0, but used 1"},
      {"hover:card", Outcome::Spell,
       with(scroll_use("hover:card", "card", std::vector{plain("p", "1rem"), plain("bd", "none")}),
            [](Spell& s) { s.effects = "hover"; })},
      {"card=x", Outcome::Error, {}, "Invalid input: Not all variables used in scroll 'card'. Expected 1, but used 0"},
      {"empty", Outcome::Spell, scroll_use("empty", "empty", std::nullopt)},
      {"empty=a_b", Outcome::Spell, plain("empty", "a_b")},
      // Edge cases.
      {"", Outcome::None},
      {"__", Outcome::None},
      {"}", Outcome::None},
      {":", Outcome::None},
      {"__color=red", Outcome::Spell, with(plain("color", "red"), [](Spell& s) { s.raw_spell = "__color=red"; })},
      {"md__", Outcome::None},
      {"}p=1", Outcome::Spell, with(plain("p", "1"), [](Spell& s) { s.raw_spell = "}p=1"; })},
      {"{p=1", Outcome::Spell, plain("{p", "1")},
      {"q!color=red", Outcome::Spell, plain("q!color", "red")},
      // A ";" in the value would end the declaration early: not a spell.
      {"color=red;", Outcome::None},
      {"q!hover:c=red;", Outcome::Spell,
       template_of("hover:c=red", {with(plain("c", "red"), [](Spell& s) {
                     s.raw_spell = "hover:c=red";
                     s.effects = "hover";
                   })})},
      {"q!c=red--btn=1_2_3;", Outcome::Error, {}, "Invalid input: Not all variables used in scroll 'btn'. Expected 3, but used 2"},
      {"p=1rem", Outcome::Spell, plain("p", "1rem")},
      {"q!q!c=red;;", Outcome::Spell,
       template_of("q!c=red;", {template_of("c=red", {plain("c", "red")})})},
      {"md__{a}hover:x_y=1é", Outcome::Spell, with(plain("x_y", "1é"), [](Spell& s) {
         s.raw_spell = "md__{a}hover:x_y=1é";
         s.area = "md";
         s.focus = "a";
         s.effects = "hover";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const auto result = Spell::create(c.token, SCROLLS);
    switch (c.outcome) {
      case Outcome::Error:
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
        EXPECT_EQ(result.error().message(), c.error);
        break;
      case Outcome::None:
        ASSERT_TRUE(result.has_value()) << result.error().message();
        EXPECT_FALSE(result->has_value());
        break;
      case Outcome::Spell:
        ASSERT_TRUE(result.has_value()) << result.error().message();
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ(**result, c.spell);
        break;
    }
  }
}

TEST(SpellTest, ValuesThatWouldLeaveTheirDeclarationAreNotSpellValues) {
  struct ValueCase {
    std::string value;
    bool valid;
  };
  const std::vector<ValueCase> cases = {
      {"red", true},
      {"", true},
      {"'a;b'", true},                  // terminators inside quotes
      {"\"{x}\"", true},
      {"'/*'", true},                   // a comment opener inside quotes
      {"'it\\'s'", true},               // an escaped quote inside quotes
      {"a\\;b", true},                  // an escaped terminator outside quotes
      {"url(a;b)", true},               // terminators inside brackets
      {"f([{x}])", true},
      {"f({)", true},                   // unbalanced inside brackets: the optimiser reports it
      {"calc(100%_-_1px", true},        // an open bracket: the optimiser reports it
      {"a*/b", true},
      {"1\xC2\xA0rem", true},            // U+00A0 is no control character
      {"'", false},
      {"\"a", false},
      {"'a\"", false},
      {"'a\\'", false},                 // the closing quote is escaped
      {"red/*", false},
      {"f(/*)", false},                 // a comment opens inside brackets too
      {"red;", false},
      {"a;b", false},
      {"red}", false},
      {"{", false},
      {"f(a)}", false},                 // the bracket closed before the brace
      {"f(]);", false},                 // "]" leaves the "(" open, ")" closes it, ";" is outside
      {"red\\", false},                 // a final backslash escapes the generator's ";"
      {"a\tb", false},
      {"a\x01", false},
      {"a\x7F", false},
      {"a\xC2\x85", false},              // U+0085, a C1 control character
      {std::string("a\0b", 3), false},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(is_valid_spell_value(c.value), c.valid);
  }
}

TEST(SpellTest, BadValuesDropOnlyTheirOwnToken) {
  struct TokenCase {
    std::string token;
    Outcome outcome;
    Spell spell{};
  };
  const std::vector<TokenCase> cases = {
      {"c='", Outcome::None},
      {"c=red/*", Outcome::None},
      {"md__hover:c=a}b", Outcome::None},
      {"btn='_x", Outcome::None},  // a scroll's variables are a value too: no count error
      {"content='a;b'", Outcome::Spell, plain("content", "'a;b'")},
      // The template's closer and separators are not part of any value.
      {"q!content='a;b'--c=red;", Outcome::Spell,
       template_of("content='a;b'--c=red", {plain("content", "'a;b'"), plain("c", "red")})},
      {"q!c='--p=1rem;", Outcome::Spell, template_of("c='--p=1rem", {plain("p", "1rem")})},
      // A focus or effect with a stray brace, terminator or quote would rewrite the next rule.
      {"{a{b}c=red", Outcome::None},
      {"{a;b}c=red", Outcome::None},
      {"{'a}c=red", Outcome::None},
      {"hover{x:c=red", Outcome::None},
      {"hover/*:c=red", Outcome::None},
      {"{[data-x='1']}c=red", Outcome::Spell, with(plain("c", "red"), [](Spell& s) {
         s.raw_spell = "{[data-x='1']}c=red";
         s.focus = "[data-x='1']";
       })},
      // The focus braces come before the value.
      {"{_>_a}c=red", Outcome::Spell, with(plain("c", "red"), [](Spell& s) {
         s.raw_spell = "{_>_a}c=red";
         s.focus = "_>_a";
       })},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.token);
    const auto result = Spell::create(c.token, SCROLLS);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    ASSERT_EQ(result->has_value(), c.outcome == Outcome::Spell);
    if (*result) {
      EXPECT_EQ(**result, c.spell);
    }
  }
}

TEST(SpellTest, WithoutScrollsTokensWithoutEqualsAreNotSpells) {
  for (const std::optional<ScrollMap>& scrolls : {std::optional<ScrollMap>{}, std::optional<ScrollMap>{ScrollMap{}}}) {
    auto none = Spell::create("card", scrolls);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    auto spell = Spell::create("card=x", scrolls);
    ASSERT_TRUE(spell.has_value());
    EXPECT_EQ(**spell, plain("card", "x"));
  }
}

// A template with no parts is parsed as a plain token on its inner text and stays a template.
TEST(SpellTest, EmptyTemplatesNameScrollsOfTheirInnerText) {
  const std::optional<ScrollMap> scrolls = ScrollMap{{"", {"c=red"}}, {"--", {"p=1"}}};
  auto empty = Spell::create("q!;", scrolls);
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  ASSERT_TRUE(empty->has_value());
  Spell expected = scroll_use("", "", std::vector{plain("c", "red")});
  expected.with_template = true;
  EXPECT_EQ(**empty, expected);

  auto dashes = Spell::create("q!--;", scrolls);
  ASSERT_TRUE(dashes.has_value()) << dashes.error().message();
  ASSERT_TRUE(dashes->has_value());
  expected = scroll_use("--", "--", std::vector{plain("p", "1")});
  expected.with_template = true;
  EXPECT_EQ(**dashes, expected);
}

TEST(SpellTest, ScrollSlotsAndNestedScrolls) {
  const std::optional<ScrollMap> scrolls = ScrollMap{
      {"two", {"m=$", "p=$_$"}},
      {"same", {"m=$ p=$"}},  // two slots in one text take one variable
      {"outer", {"c=blue", "btn=1", "card=x", "inner"}},
      {"inner", {"bd=$"}},
      {"btn", {"p=$", "c=$"}},
      {"card", {"p=1rem"}},
  };
  {
    auto spell = Spell::create("same=4px", scrolls);
    ASSERT_TRUE(spell.has_value()) << spell.error().message();
    ASSERT_TRUE((*spell)->scroll_spells);
    ASSERT_EQ((*spell)->scroll_spells->size(), 1u);
    EXPECT_EQ((*spell)->scroll_spells->front().component_target, "4px p=4px");
  }
  {
    // "$_$" in a value: every "=$" is filled, the later "$" stays.
    auto spell = Spell::create("two=1_2", scrolls);
    ASSERT_TRUE(spell.has_value()) << spell.error().message();
    EXPECT_EQ(*(*spell)->scroll_spells, (std::vector{plain("m", "1"), plain("p", "2_$")}));
  }
  {
    // Nested scrolls used wrongly (btn with one variable of two is fine; card with a variable
    // and inner without one fail) are dropped without failing the outer scroll.
    auto spell = Spell::create("outer", scrolls);
    ASSERT_TRUE(spell.has_value()) << spell.error().message();
    const std::vector<Spell>& parts = *(*spell)->scroll_spells;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], plain("c", "blue"));
    EXPECT_EQ(parts[1].component, "btn");
    EXPECT_EQ(*parts[1].scroll_spells, std::vector{plain("p", "1")});
  }
}

TEST(SpellTest, ExpandScrollCountsVariables) {
  const std::optional<ScrollMap> scrolls = ScrollMap{{"btn", {"p=$", "c=$"}}};
  const std::vector<std::string> texts = {"p=$", "c=$"};
  auto both = expand_scroll("btn", texts, "1_2", scrolls);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(**both, (std::vector{plain("p", "1"), plain("c", "2")}));
  auto empty_piece = expand_scroll("btn", texts, "1_", scrolls);
  ASSERT_TRUE(empty_piece.has_value());
  EXPECT_EQ(**empty_piece, (std::vector{plain("p", "1"), plain("c", "")}));
  auto none = expand_scroll("btn", {}, "1_2_3", scrolls);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  auto only_non_spells = expand_scroll("x", {"a", "b"}, "", scrolls);
  ASSERT_TRUE(only_non_spells.has_value());
  EXPECT_FALSE(only_non_spells->has_value());
  auto too_many = expand_scroll("btn", texts, "1_2_3", scrolls);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().detail(), "Not all variables used in scroll 'btn'. Expected 3, but used 2");
}

TEST(SpellTest, FindScrollSpellsNeverAnswersForPropertyNames) {
  const std::optional<ScrollMap> scrolls = ScrollMap{{"p", {"c=red"}}, {"color", {"c=red"}}, {"mine", {"c=red"}}};
  EXPECT_EQ(find_scroll_spells("p", scrolls), nullptr);
  EXPECT_EQ(find_scroll_spells("color", scrolls), nullptr);
  EXPECT_EQ(find_scroll_spells("Mine", scrolls), nullptr);
  ASSERT_NE(find_scroll_spells("mine", scrolls), nullptr);
  EXPECT_EQ(*find_scroll_spells("mine", scrolls), std::vector<std::string>{"c=red"});
  EXPECT_EQ(find_scroll_spells("mine", std::nullopt), nullptr);
}

// Scrolls that reach themselves must end with an error that names a scroll of the loop, even
// though other errors of nested texts are dropped; none may recurse without end.
TEST(SpellTest, SelfReferencingScrollsFail) {
  struct LoopCase {
    std::string name;
    ScrollMap scrolls;
    std::string token;
    std::string error;
  };
  const std::vector<LoopCase> cases = {
      {"direct", {{"a", {"c=red", "a"}}}, "a", "Invalid input: Scroll 'a' is used inside its own expansion"},
      {"with variables", {{"a", {"a=$"}}}, "a=1", "Invalid input: Scroll 'a' is used inside its own expansion"},
      {"through another", {{"a", {"b"}}, {"b", {"c=red", "a"}}}, "a",
       "Invalid input: Scroll 'a' is used inside its own expansion"},
      {"through a template", {{"a", {"q!c=red--a;"}}}, "hover:a",
       "Invalid input: Scroll 'a' is used inside its own expansion"},
      {"from a template token", {{"a", {"b"}}, {"b", {"a"}}}, "q!c=red--md__b;",
       "Invalid input: Scroll 'b' is used inside its own expansion"},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ScrollMap> scrolls = c.scrolls;
    auto spell = Spell::create(c.token, scrolls);
    ASSERT_FALSE(spell.has_value());
    EXPECT_EQ(spell.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(spell.error().message(), c.error);
    auto spells = spells_from_classes({"c=red", c.token}, {}, scrolls);
    ASSERT_FALSE(spells.has_value());
    EXPECT_EQ(spells.error().message(), c.error);
  }
}

TEST(SpellTest, NestingIsBounded) {
  // A chain of distinct scrolls deeper than the bound.
  ScrollMap chain;
  for (int i = 0; i < 200; ++i) chain[fmt::format("s{}", i)] = {fmt::format("s{}", i + 1)};
  chain["s200"] = {"c=red"};
  auto deep = Spell::create("s0", std::optional<ScrollMap>(chain));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(deep.error().detail(), "Scroll 's63' nests spells deeper than 64 levels");

  // A short chain is fine.
  ScrollMap shallow{{"a", {"b"}}, {"b", {"d"}}, {"d", {"c=red"}}};
  auto ok = Spell::create("a", std::optional<ScrollMap>(shallow));
  ASSERT_TRUE(ok.has_value()) << ok.error().message();
  EXPECT_EQ((*ok)->scroll_spells->front().scroll_spells->front().scroll_spells->front(), plain("c", "red"));

  // Templates nested in one token: a deep one would overflow the stack without the bound.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "q!";
  nested += "c=red";
  nested.append(100000, ';');
  auto templates = Spell::create(nested, std::nullopt);
  ASSERT_FALSE(templates.has_value());
  EXPECT_EQ(templates.error().detail(), "Template nested deeper than 64 levels");
}

// Scrolls that each name the next one twice double the expansion per level: 2^30 spells for
// a chain of thirty. The expansion of one token is bounded and fails with the outer scroll's
// name; a wide but modest expansion is unaffected.
TEST(SpellTest, ExpansionSizeIsBounded) {
  const auto doubling_chain = [](int levels) {
    ScrollMap chain;
    for (int i = 0; i < levels; ++i) {
      const std::string next = fmt::format("s{}", i + 1);
      chain[fmt::format("s{}", i)] = {next, "hover:" + next};
    }
    chain[fmt::format("s{}", levels)] = {"c=red"};
    return std::optional<ScrollMap>(std::move(chain));
  };

  const auto huge = doubling_chain(30);
  for (const std::string token : {"s0", "md__s0", "q!c=red--s0;"}) {
    SCOPED_TRACE(token);
    auto spell = Spell::create(token, huge);
    ASSERT_FALSE(spell.has_value());
    EXPECT_EQ(spell.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(spell.error().detail(), "Scroll 's0' expands to more than 10000 spells");
  }
  auto from_classes = spells_from_classes({"c=red", "s3"}, {}, huge);
  ASSERT_FALSE(from_classes.has_value());
  EXPECT_EQ(from_classes.error().detail(), "Scroll 's3' expands to more than 10000 spells");

  // 2 + 4 + ... + 1024 texts: below the bound.
  auto wide = Spell::create("s0", doubling_chain(10));
  ASSERT_TRUE(wide.has_value()) << wide.error().message();
  std::size_t leaves = 0;
  const std::function<void(const Spell&)> count = [&](const Spell& spell) {
    if (!spell.scroll_spells) {
      ++leaves;
      return;
    }
    for (const Spell& inner : *spell.scroll_spells) count(inner);
  };
  count(**wide);
  EXPECT_EQ(leaves, 1024u);
}

TEST(SpellTest, SpellsFromClassesSkipsSharedTokensAndNonSpells) {
  const SharedSpellSet shared = {"btn", "c=blue"};
  auto spells = spells_from_classes({"flex", "btn", "c=red", "c=blue", "card", "p=1"}, shared, SCROLLS);
  ASSERT_TRUE(spells.has_value()) << spells.error().message();
  ASSERT_EQ(spells->size(), 3u);
  EXPECT_EQ((*spells)[0], plain("c", "red"));
  EXPECT_EQ((*spells)[1].component, "card");
  EXPECT_EQ((*spells)[2], plain("p", "1"));

  // The same failing token outside the shared set fails the call at the first bad token.
  auto failed = spells_from_classes({"c=red", "btn", "card=x"}, {}, SCROLLS);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().detail(), "Not all variables used in scroll 'btn'. Expected 0, but used 1");
}

}  // namespace
}  // namespace quorvane
