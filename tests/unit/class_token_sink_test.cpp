// The pieces of extraction against plain references: the view set with colliding hashes, and
// splitting and bracket clean-up against character-by-character versions of their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_set>

#include "core/parser/class_token_sink.hpp"
#include "core/parser/extraction_patterns.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

// Texts of the lengths at which the set compares bytes differently (memcmp, one or two words,
// overlapping words), each pair differing in one byte only.
std::vector<std::string> near_twins() {
  std::vector<std::string> texts;
  for (std::size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 24, 31, 32, 33, 40, 100}) {
    for (std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      std::string text(n, 'x');
      text[at] = 'y';
      texts.push_back(text);
    }
    texts.emplace_back(n, 'x');
  }
  texts.emplace_back();
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

// Two different texts with the same hash are both kept, and each is found again.
TEST(ViewSetTest, KeepsEveryTextWhenHashesCollide) {
  const std::vector<std::string> texts = near_twins();
  struct Case {
    std::string name;
    std::uint64_t (*hash)(std::size_t index);
  };
  const std::vector<Case> cases = {
      {"one hash for all", [](std::size_t) -> std::uint64_t { return 0x1234'5678'9ABC'DEF0ull; }},
      {"one slot, different tags", [](std::size_t i) -> std::uint64_t { return (std::uint64_t{i} << 40) | 7; }},
      {"hash zero", [](std::size_t) -> std::uint64_t { return 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewSet set;
    set.clear(0);
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(set.insert_hashed(texts[i], c.hash(i))) << texts[i];
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_FALSE(set.insert_hashed(texts[i], c.hash(i))) << texts[i];
  }

  // Enough colliding texts to make the set grow several times while they all share one chain.
  ViewSet set;
  set.clear(0);
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) many.push_back("p=" + std::to_string(i));
  for (const std::string& text : many) EXPECT_TRUE(set.insert_hashed(text, 99));
  for (const std::string& text : many) EXPECT_FALSE(set.insert_hashed(text, 99));
  // After clear() nothing is left, whatever the set held.
  set.clear(0);
  for (const std::string& text : many) EXPECT_TRUE(set.insert(text));
}

// The project-wide token list against a plain set: first-seen order, and texts that share a
// hash (or a slot) kept apart while the table grows far past its first size.
TEST(TokenListTest, KeepsFirstSeenOrderAcrossGrowthAndCollisions) {
  std::vector<std::string> texts = near_twins();
  for (int i = 0; i < 4000; ++i) texts.push_back("md__p=" + std::to_string(i) + "px");
  struct Case {
    std::string name;
    std::uint64_t (*hash)(std::string_view text, std::size_t index);
  };
  const std::vector<Case> cases = {
      {"real hashes", [](std::string_view text, std::size_t) { return ViewSet::hash(text); }},
      {"one hash for the short texts", [](std::string_view text, std::size_t) -> std::uint64_t {
         return text.size() < 12 ? 42 : ViewSet::hash(text);
       }},
      {"many share a slot", [](std::string_view, std::size_t i) -> std::uint64_t { return (std::uint64_t{i} << 32) | 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenList list;
    std::vector<std::string> expected;
    std::unordered_set<std::string> seen;
    std::mt19937 random(3);
    // Every text added three times in a shuffled stream.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < 3; ++k) for (std::size_t i = 0; i < texts.size(); ++i) order.push_back(i);
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i : order) {
      const bool fresh = seen.insert(texts[i]).second;
      if (fresh) expected.push_back(texts[i]);
      EXPECT_EQ(list.add(texts[i], c.hash(texts[i], i)), fresh) << texts[i];
    }
    EXPECT_EQ(list.tokens(), expected);
  }
}

// White_Space by decoding every character, the rule's own terms.
std::vector<std::string> split_by_characters(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (is_unicode_white_space(decode_utf8(text, pos))) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece.append(text.substr(start, pos - start));
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// The two passes of bracket clean-up over characters, with one stack of (character, position).
std::string strip_by_characters(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // byte span of each character
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    decode_utf8(text, pos);
    spans.emplace_back(start, pos);
  }
  const std::string_view openers = "([{", closers = ")]}";
  std::vector<bool> marked(spans.size(), false);
  std::vector<std::pair<char, std::size_t>> stack;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const char c = text[spans[i].first];
    if (spans[i].second - spans[i].first != 1) continue;
    if (openers.find(c) != std::string_view::npos) {
      stack.emplace_back(c, i);
    } else if (closers.find(c) != std::string_view::npos && !stack.empty()) {
      const auto [opener, at] = stack.back();
      stack.pop_back();
      if (openers.find(opener) == closers.find(c)) marked[i] = marked[at] = true;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::string_view character = text.substr(spans[i].first, spans[i].second - spans[i].first);
    if (character == "\"" || character == "'" || character == "`") continue;
    if (character.size() == 1 && (openers.find(character[0]) != std::string_view::npos ||
                                  closers.find(character[0]) != std::string_view::npos) && !marked[i]) {
      continue;
    }
    out.append(character);
  }
  return out;
}

// Random texts whose White_Space characters and brackets fall at every offset of the sixteen-byte
// blocks, with characters that share bytes or code points with White_Space ones.
TEST(ClassTokenSinkTest, SplitAndCleanUpFollowTheirRulesCharacterByCharacter) {
  const std::vector<std::string> parts = {
      "a", "bc", "=", " ", "\t", "\n", "\r", "\v", "\f", std::string("\0", 1), "\x1C", "\u0085", "\u0084", "\u00A0",
      "\u00A1", "\u1680", "\u1681", "\u2000", "\u2009", "\u200A", "\u200B", "\u2028", "\u2029", "\u202F", "\u205F",
      "\u2060", "\u3000", "\u3001", "\u00E2", "\u00C2", "é", "日", "\U0001F600", "(", ")", "[", "]", "{", "}", "\"",
      "'", "`", "\xFF", "\xE2\x80", "\xC2",
  };
  std::mt19937 rng(43);
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    const std::size_t count = rng() % (i % 10 == 0 ? 300 : 40);
    for (std::size_t n = 0; n < count; ++n) text += parts[rng() % parts.size()];
    SCOPED_TRACE(testing::PrintToString(text));
    // In a block of exactly its size, so that the address sanitizer sees any read past the end.
    const std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    const std::string_view view(exact.get(), text.size());
    EXPECT_EQ(split_class_list(view), split_by_characters(text));
    EXPECT_EQ(strip_unbalanced_brackets(view), strip_by_characters(text));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace quorvane
