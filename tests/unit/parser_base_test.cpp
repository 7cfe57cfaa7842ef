/*
 * Checks how class tokens are pulled out of text, and how the helpers behind that split and clean
 * the pieces. collect and collect_with_patterns start from empty accumulators and take the same
 * text along two routes, one through a Parser and one through the compiled patterns, and the tests
 * expect equal lists. Tokens arrive pass by pass: quoted className, quoted class, q! templates,
 * braced className, braced class. The passes share one set of seen tokens, so a repeat keeps its
 * first place.
 */
#include <gtest/gtest.h>

#include "core/parser/extraction_patterns.hpp"
#include "core/parser/parser_base.hpp"

namespace quorvane {
namespace {

using Tokens = std::vector<std::string>;

const Parser& parser() {
  static const Parser instance = Parser::create();
  return instance;
}

Tokens collect(std::string_view text) {
  Tokens tokens;
  std::unordered_set<std::string> seen;
  collect_classes(parser(), text, tokens, seen);
  return tokens;
}

// The five passes run with the compiled patterns themselves.
Tokens collect_with_patterns(std::string_view text) {
  Tokens tokens;
  std::unordered_set<std::string> seen;
  EXPECT_TRUE(collect_classes_with_patterns(text, tokens, seen));
  return tokens;
}

TEST(ParserTest, CollectsTokensInPassOrder) {
  struct Case {
    std::string name;
    std::string text;
    Tokens tokens;
  };
  // Braced values are split at white space first, then each piece is cleaned. In the JSX row the
  // lone quote after p=1rem cleans to the empty text, which is kept as a token; the final '')
  // cleans to the same text and is dropped as a repeat. Quoted values are split but not cleaned,
  // so 'b' keeps its quotes.
  const std::vector<Case> cases = {
      {"className before class", "<div class='md__p=1rem hover:c=red' className='x'>", {"x", "md__p=1rem", "hover:c=red"}},
      {"braced JSX expression",
       "className={'p=1rem ' + (on ? 'c=red' : '')}",
       {"p=1rem", "", "+", "on", "?", "c=red", ":"}},
      {"template in running text", "<p>q!color=red--p=1rem;</p>", {"q!color=red--p=1rem;"}},
      {"template keeps white space", "q!a=1 b=2;", {"q!a=1 b=2;"}},
      {"template ends at the first semicolon", "q!a=1;b=2;", {"q!a=1;"}},
      {"template spans lines", "q!c=red--\r\n  p=1rem;", {"q!c=red--\r\n  p=1rem;"}},
      {"q! in code", "if (x q!== 1); y", {"q!== 1);"}},
      {"q! without semicolon", "q!a=1 q!b=2", {}},
      {"quoted values keep other quotes", "class=\"a 'b' c\"", {"a", "'b'", "c"}},
      {"backticks", "className=`a\nb`", {"a", "b"}},
      {"empty quoted and braced values", "class=\"\" className='' class={} className={   }", {}},
      {"braced backticks give the empty text once", "className={``} class={`` ``}", {""}},
      {"duplicates keep their first position", "class='b a' className='a c' class=\"c b d\"", {"a", "c", "b", "d"}},
      {"pass order over text order",
       "class={x} q!t=1; class='q' className={y} className='z'",
       {"z", "q", "q!t=1;", "y", "x"}},
      {"no boundary before the attribute", "subclass='x' xclassName='y'", {"y", "x"}},
      {"no white space around the equals sign", "class = 'x' class ='y' class= 'z'", {}},
      {"value spans lines", "class=\"a\r\nb\tc\"", {"a", "b", "c"}},
      {"unicode white space splits", "class=\"a\u00A0b\u3000c\u2028d\u0085e\u200Bf\"", {"a", "b", "c", "d", "e\u200Bf"}},
      {"one level of inner braces", "className={a {b c} d}", {"a", "b", "c", "d"}},
      {"inner group may hold an opening brace", "class={x {y{z} w}", {"x", "y{z}", "w"}},
      {"inner group without closing brace fails", "class={x {y", {}},
      {"two levels deep ends early", "class={a {b {c}} d}", {"a", "b", "{c}"}},
      {"unclosed quote", "class=\"a b", {}},
      {"class inside a className value", "className=\"class='x'\"", {"class='x'", "x"}},
      {"non-ASCII tokens", "class=\"c=红 bg-c=#ééé\"", {"c=红", "bg-c=#ééé"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect(c.text), c.tokens);
    EXPECT_EQ(collect_with_patterns(c.text), c.tokens);
  }
}

TEST(ParserTest, SharedAccumulatorsDropTokensSeenInEarlierTexts) {
  Tokens tokens = {"old"};
  // b is in the set but not in the list, which shows that the set alone decides: the first text
  // adds only a, the second only c.
  std::unordered_set<std::string> seen = {"old", "b"};
  collect_classes(parser(), "class='a b old'", tokens, seen);
  collect_classes(parser(), "className='c a'", tokens, seen);
  EXPECT_EQ(tokens, (Tokens{"old", "a", "c"}));
  EXPECT_EQ(seen, (std::unordered_set<std::string>{"old", "a", "b", "c"}));
}

TEST(ParserTest, CollectsByRegexInEachMode) {
  const ExtractionPatterns& p = extraction_patterns();
  Tokens tokens;
  std::unordered_set<std::string> seen;
  EXPECT_TRUE(collect_classes_by_regex("class=`a b` class='c'", p.class_quoted_regex, split_class_list, tokens, seen,
                                       CaptureMode::Quoted));
  EXPECT_EQ(tokens, (Tokens{"a", "b", "c"}));
  // Only the list is emptied. seen still holds a, b and c, so the next piece must differ from all
  // three to appear.
  tokens.clear();
  // Without a splitter a braced value is one piece, cleaned.
  EXPECT_TRUE(collect_classes_by_regex("class={'a' (b}", p.class_braced_regex, nullptr, tokens, seen, CaptureMode::Braced));
  EXPECT_EQ(tokens, (Tokens{"a b"}));
  tokens.clear();
  // Text that is not UTF-8 is read with replacement characters.
  EXPECT_TRUE(collect_classes_by_regex("q!\xFF;", p.template_regex, nullptr, tokens, seen, CaptureMode::Template));
  EXPECT_EQ(tokens, (Tokens{"q!\xEF\xBF\xBD;"}));
}

TEST(ParserTest, SplitsAtUnicodeWhiteSpace) {
  struct Case {
    std::string text;
    Tokens pieces;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {" \t\n\v\f\r", {}},
      {"  a  b ", {"a", "b"}},
      {"a\u1680b\u2000c\u200Ad\u2029e\u202Ff\u205Fg", {"a", "b", "c", "d", "e", "f", "g"}},
      // Characters that are not White_Space, including their lookalikes.
      {"a\u200Bb\u2060c\u180Ed\u00ADe", {"a\u200Bb\u2060c\u180Ed\u00ADe"}},
      {"\u00A0x\u00A0", {"x"}},
      {"é à", {"é", "à"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_class_list(c.text), c.pieces);
  }
}

TEST(ParserTest, StripsUnbalancedBrackets) {
  struct Case {
    std::string text;
    std::string cleaned;
  };
  // Quotes go whether paired or not; a bracket stays only with a properly nested partner of its
  // own kind. In ([)] the pairs cross and nothing is left, while [a](b keeps its square pair and
  // loses the round one.
  const std::vector<Case> cases = {
      {"a(b", "ab"},
      {"f(x)", "f(x)"},
      {"{a}", "{a}"},
      {"'x'", "x"},
      {"([)]", ""},
      {"`a\"b'", "ab"},
      {")(", ""},
      {"[a](b", "[a]b"},
      {"((a)", "(a)"},
      {"{é(日)}ü)", "{é(日)}ü"},
      {"c=var(--x)", "c=var(--x)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strip_unbalanced_brackets(c.text), c.cleaned);
  }
}

// Many distinct pieces make the per-text sets grow; order and de-duplication must hold.
TEST(ParserTest, ManyDistinctTokensKeepFirstSeenOrder) {
  std::string text = "<p class=\"";
  std::string braced = "className={";
  Tokens expected;
  for (int i = 0; i < 30000; ++i) {
    // 7 shares no factor with 30000, so the number takes every value below 30000 once, in the
    // order 0, 7, 14 and so on. The tokens are distinct but unsorted, so a sorted result would
    // fail.
    const std::string token = "m=" + std::to_string(i * 7 % 30000) + "px";
    text += token + " " + token + "\u00A0";
    // The quoted copy cleans to a token already seen. The one in balanced round brackets keeps
    // them and is new, so the full list is longer than expected and only its start is compared.
    braced += "'" + token + "' (" + token + ") ";
    expected.push_back(token);
  }
  text += "\">" + braced + "}";
  const Tokens tokens = collect(text);
  ASSERT_GE(tokens.size(), expected.size());
  EXPECT_EQ(Tokens(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_EQ(tokens, collect_with_patterns(text));
  EXPECT_EQ(collect_classes_of_text(parser(), text), tokens);
}

// Inputs on which the braced and template patterns backtrack: the scan must still find
// exactly the matches there are.
TEST(ParserTest, UnclosedRepetitionsFindTheRealMatches) {
  std::string templates;
  for (int i = 0; i < 20000; ++i) templates += "q!";
  EXPECT_EQ(collect(templates), Tokens{});
  EXPECT_EQ(collect(templates + ";"), Tokens{templates + ";"});

  std::string braced;
  for (int i = 0; i < 20000; ++i) braced += "className={";
  EXPECT_EQ(collect(braced), Tokens{});
  // An earlier opening would need two closing braces, one for its inner group and one for itself.
  // With a single brace only the last opening matches.
  EXPECT_EQ(collect(braced + "a}"), Tokens{"a"});
  // The first attempt now succeeds: its inner group runs to the first "}", the second closes it.
  std::string joined;
  // Counts from 1 because the first className={ opens the match itself. Of the 19999 opening
  // braces inside the value only the last has a partner, so cleaning leaves just {a}.
  for (int i = 1; i < 20000; ++i) joined += "className=";
  EXPECT_EQ(collect(braced + "a}}"), Tokens{joined + "{a}"});

  std::string groups;
  for (int i = 0; i < 20000; ++i) groups += "className={a{b} ";
  // Every closing brace here ends an inner group, so no value is closed. One more brace lets the
  // first opening take all the rest, whose repeated pieces come down to two.
  EXPECT_EQ(collect(groups), Tokens{});
  EXPECT_EQ(collect(groups + "}"), (Tokens{"a{b}", "className=a{b}"}));
}

}  // namespace
}  // namespace quorvane
