/*
 * Checks the steps that lead from browserslist text to the optimiser's targets: text is split into
 * lines, the lines are joined into one query, version texts are packed into integers, and resolved
 * browsers are condensed to one version per family. Resolving the query is not exercised; the
 * tests write the ResolvedBrowser lists by hand. Each test builds its own input, so they share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "infrastructure/css_optimizer/browser_resolver.hpp"
#include "infrastructure/css_optimizer/browser_targets.hpp"

namespace quorvane {
namespace {

// A packed version is major << 16 | minor << 8 | patch, so "15.6" is 0x0F in the third byte and
// 0x06 in the second. Only an unreadable major gives nothing. In "300.257.1" the parts wrap to 44,
// 1 and 1, which is 0x002C0101.
TEST(BrowserTargetsTest, PacksVersionTexts) {
  struct Case {
    std::string version;
    std::optional<std::uint32_t> packed;
  };
  const std::vector<Case> cases = {
      {"109", 0x006D0000},
      {"15.6", 0x000F0600},
      {"16.4.1", 0x00100401},
      {"15.2-15.3", 0x000F0200},      // a range counts as its lower end
      {"16.4.1.9", 0x00100401},       // pieces after the third are ignored
      {"+4.+5", 0x00040500},          // a leading plus is allowed
      {"4.x.7", 0x00040007},          // an unreadable minor counts as 0
      {"4.", 0x00040000},             // so does an empty one
      {"300.257.1", 0x002C0101},      // each part is taken mod 256
      {"4294967295", 0x00FF0000},     // the largest 32-bit major
      {"4294967296", std::nullopt},   // beyond 32 bits the major is unreadable
      {"TP", std::nullopt},
      {"all", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
      {"1a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(pack_browser_version(c.version), c.packed);
  }
}

TEST(BrowserTargetsTest, CondensesToTheLowestVersionOfEachFamily) {
  const std::vector<ResolvedBrowser> browsers = {
      {"safari", "16.0"},    {"safari", "15.6"},     {"and_chr", "120"}, {"chrome", "118"},
      {"chrome", "121"},     {"op_mob", "80"},       {"opera", "95"},    {"and_ff", "115"},
      {"firefox", "121"},    {"ios_saf", "15.2-15.3"}, {"samsung", "23"}, {"edge", "120"},
      {"ie", "11"},          {"android", "120"},     {"safari", "TP"},   {"op_mini", "all"},
      {"and_uc", "15.5"},    {"kaios", "3.0-3.1"},   {"baidu", "13.52"},
  };
  // Mobile variants can lower a family: op_mob 80 beats opera 95, and and_ff 115 beats firefox
  // 121. The unreadable "TP" leaves safari at 15.6, and the entries of unknown families set no
  // field.
  BrowserVersions expected;
  expected.android = 120u << 16;
  expected.chrome = 118u << 16;
  expected.edge = 120u << 16;
  expected.firefox = 115u << 16;
  expected.ie = 11u << 16;
  expected.ios_saf = 15u << 16 | 2u << 8;
  expected.opera = 80u << 16;
  expected.safari = 15u << 16 | 6u << 8;
  expected.samsung = 23u << 16;

  const BrowserTargets targets = condense_browser_targets(browsers);
  ASSERT_TRUE(targets.browsers.has_value());
  EXPECT_EQ(*targets.browsers, expected);
  EXPECT_EQ(targets.include, 0u);
  EXPECT_EQ(targets.exclude, 0u);
}

TEST(BrowserTargetsTest, NoTargetsWithoutAnyKnownFamilyVersion) {
  // Two causes lead to the same default result: a family that is not known, even with a readable
  // version such as kaios 2.5, and a known family whose version cannot be read.
  const std::vector<std::vector<ResolvedBrowser>> selections = {
      {},
      {{"op_mini", "all"}},
      {{"kaios", "2.5"}, {"and_qq", "14.9"}},
      {{"safari", "TP"}},  // a known family without a readable version
  };
  for (const auto& selection : selections) {
    SCOPED_TRACE(selection.size());
    EXPECT_EQ(condense_browser_targets(selection), BrowserTargets{});
  }
}

TEST(BrowserTargetsTest, OnlyFamiliesThatOccurGetAVersion) {
  const std::vector<ResolvedBrowser> browsers = {{"firefox", "121"}, {"op_mini", "all"}};
  const BrowserTargets targets = condense_browser_targets(browsers);
  ASSERT_TRUE(targets.browsers.has_value());
  // The whole structure is compared, so a version set for any other family fails the test.
  BrowserVersions expected;
  expected.firefox = 121u << 16;
  EXPECT_EQ(*targets.browsers, expected);
}

// A line feed ends a line and does not start another, so "a\n\n" gives "a" and one empty line, not
// two.
TEST(BrowserTargetsTest, SplitsBrowserslistLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"defaults", {"defaults"}},
      {"defaults\n", {"defaults"}},
      {"last 2 Chrome versions\r\nnot dead\n", {"last 2 Chrome versions", "not dead"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\rb\r", {"a\rb\r"}},      // a carriage return not before a line feed stays
      {"a\r\r\nb", {"a\r", "b"}},  // only the one directly before the line feed goes
      {"  padded  \n", {"  padded  "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_browserslist_lines(c.text), c.lines);
  }
}

// Text from "#" on is cut, lines left blank are dropped, and the rest is joined with ", "
// untrimmed. That is why "safari 15 # old ones" keeps its space before the comma.
TEST(BrowserTargetsTest, CombinesLinesIntoOneQuery) {
  struct Case {
    std::vector<std::string> lines;
    std::string query;
  };
  const std::vector<Case> cases = {
      {{"defaults"}, "defaults"},
      {{"last 2 Chrome versions", "not dead"}, "last 2 Chrome versions, not dead"},
      {{}, ""},
      {{"defaults", ""}, "defaults"},
      {{"  ", "defaults", "\t"}, "defaults"},
      {{"# our browsers", "defaults"}, "defaults"},
      {{"safari 15 # old ones", "chrome 120"}, "safari 15 , chrome 120"},
      {{" > 1% "}, " > 1% "},  // a query line itself is passed unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(combine_browser_queries(c.lines), c.query);
  }
}

}  // namespace
}  // namespace quorvane
