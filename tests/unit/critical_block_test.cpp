/*
 * Tests the removal of critical style blocks and the tag that `critical_style_tag` writes around
 * CSS. Removal is compared with the regular expression on generated pages, then tried on one very
 * large block. The last test checks that CSS containing a closing style tag is escaped when it is
 * wrapped, so that the removal finds the real end of the block.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/css_builder/critical_block_pattern.hpp"
#include "core/css_builder/css_builder_fs.hpp"
#include "platform/regex.hpp"

namespace quorvane {
namespace {

// Texts made of the pieces that matter to the block search, in random order and number.
std::vector<std::string> generated_pages() {
  // Broken pieces can join into whole tags: `</styl` followed by `e>` reads `</style>`.
  const std::vector<std::string> pieces = {
      "<style data-quorvane-critical-css>", "</style>", "</style", "<style>", "<style data-quorvane-critical-css",
      "</STYLE>", "a{}", "\n", "</head>", "<", "/", ">", "style", "\xC3\xA9", "</styl", "e>",
  };
  // The fixed seed gives the same pages on every run, so a failing page can be reproduced.
  std::mt19937 random(12345);
  std::vector<std::string> pages = {""};
  for (int i = 0; i < 20000; ++i) {
    std::string page;
    // Gives 0 to 11 pieces a page.
    const int count = static_cast<int>(random() % 12);
    for (int j = 0; j < count; ++j) page += pieces[random() % pieces.size()];
    pages.push_back(std::move(page));
  }
  return pages;
}

TEST(CriticalBlockTest, TheLinearSearchFindsWhatThePatternFinds) {
  const Regex pattern = *Regex::compile(CRITICAL_CSS_PATTERN);
  for (const std::string& page : generated_pages()) {
    SCOPED_TRACE(page);
    ASSERT_EQ(remove_critical_blocks(page), pattern.replace_all(page, ""));
  }
}

TEST(CriticalBlockTest, AnEarlierBlockOfAnySizeIsFound) {
  const std::string page = "<head>" + critical_style_tag(std::string(10u << 20, 'a')) + "</head>";
  EXPECT_EQ(remove_critical_blocks(page), "<head></head>");
}

TEST(CriticalBlockTest, TheCssCannotEndItsBlock) {
  // Only `</style`, in whatever letter case, gets a backslash before its slash; shorter beginnings
  // and `</script>` stay as they are. In a CSS string `\/` still reads as `/`, so the value is
  // unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a{}", "a{}"},
      {R"(a{content:"</style><script>alert(1)</script>"})", R"(a{content:"<\/style><script>alert(1)</script>"})"},
      {"a{content:'</STYLE >'}", "a{content:'<\\/STYLE >'}"},
      {"a{content:'</StYlE'}", "a{content:'<\\/StYlE'}"},
      {"a{content:'</styl'}", "a{content:'</styl'}"},
      {"a{content:'</'}", "a{content:'</'}"},
  };
  for (const auto& [css, inside] : cases) {
    SCOPED_TRACE(css);
    const std::string tag = critical_style_tag(css);
    EXPECT_EQ(tag, "<style data-quorvane-critical-css>" + inside + "</style>");
    // Removing the block takes it whole, so a rebuild never adds a second one.
    EXPECT_EQ(remove_critical_blocks("<head>" + tag + "</head>"), "<head></head>");
  }
}

}  // namespace
}  // namespace quorvane
