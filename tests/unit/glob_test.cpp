/*
 * Runs glob expansion against small directory trees on disk, and single-name matching against
 * plain strings. Expected results are whole ordered lists, so a changed order, a different
 * spelling of a path or a duplicate fails a test. The fixture tests share one tree layout, built
 * again for each test, while the walk tests make their own because they need links, closed
 * permissions or odd names. A result is asserted to hold a value before its list is read, and
 * malformed patterns are judged by the error's message and character position.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "test_support.hpp"
#include "platform/glob.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

// Returns its own argument, so the reference is good only as long as the list passed in; the
// callers use it within one statement.
const std::vector<std::string>& as_texts(const std::vector<std::string>& paths) { return paths; }

// A small tree with dot files, mixed case, nested directories and names for ranges.
class GlobTreeTest : public ::testing::Test {
 protected:
  // Nothing here creates src or src/nested by itself: write_text has to make the parent
  // directories.
  void SetUp() override {
    const fs::path r = dir_.path();
    for (const char* name : {"a.html", "B.html", ".hidden.html", "b.txt", "n1.txt", "n5.txt", "n9.txt", "na.txt",
                             "]x", "src/index.html", "src/z.html", "src/nested/deep.html", "src/nested/x.txt",
                             "src/.dot/in.html"}) {
      write_text(r / name, "x");
    }
    fs::create_directories(r / "empty");
  }

  TempDir dir_;
};

// Byte order puts "." (0x2E) before "B" (0x42) and "a" (0x61). Depth first means
// src/nested/deep.html comes before src/z.html, because "nested" sorts before "z" and its contents
// are listed in its place.
TEST_F(GlobTreeTest, RelativePatternsMatchUnderTheBaseInByteOrderDepthFirst) {
  struct Case {
    std::string pattern;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"*.html", {".hidden.html", "B.html", "a.html"}},
      {"*.HTML", {}},
      {"?.html", {"B.html", "a.html"}},
      {"src/**/*.html", {"src/.dot/in.html", "src/index.html", "src/nested/deep.html", "src/z.html"}},
      {"src/**/**/*.html", {"src/.dot/in.html", "src/index.html", "src/nested/deep.html", "src/z.html"}},
      {"**/deep.html", {"src/nested/deep.html"}},
      {"src/**", {"src/.dot", "src/nested"}},
      {"**/*.txt", {"b.txt", "n1.txt", "n5.txt", "n9.txt", "na.txt", "src/nested/x.txt"}},
      {"src/*/", {"src/.dot", "src/nested"}},
      {"src/*", {"src/.dot", "src/index.html", "src/nested", "src/z.html"}},
      {"n[0-5].txt", {"n1.txt", "n5.txt"}},
      {"n[!0-5].txt", {"n9.txt", "na.txt"}},
      {"n[a19].txt", {"n1.txt", "n9.txt", "na.txt"}},
      {"n[5-1].txt", {}},
      {"[]]x", {"]x"}},
      {"a.html", {"a.html"}},
      {"missing.html", {}},
      {"src", {"src"}},
      {"src/", {"src"}},
      {"a.html/", {}},
      {"empty/*", {}},
      {"./a.html", {"./a.html"}},
      {"./src/*.html", {"./src/index.html", "./src/z.html"}},
      {"src/../a.html", {"src/../a.html"}},
      {"src//z.html", {"src/z.html"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto found = glob_paths(dir_.path(), c.pattern);
    // ASSERT_TRUE leaves the test on failure, which keeps the next line from dereferencing an
    // error; the message streamed here names the cause.
    ASSERT_TRUE(found.has_value()) << found.error().text();
    EXPECT_EQ(as_texts(*found), c.expected);
    // A base written with a closing separator is the same place.
    auto slashed = glob_paths(dir_.path().native() + "/", c.pattern);
    ASSERT_TRUE(slashed.has_value());
    EXPECT_EQ(as_texts(*slashed), c.expected);
  }
}

// Both bases contain a src directory. If listings were kept under the relative name alone, the
// second base would be answered with src/index.html and src/z.html from the first.
TEST_F(GlobTreeTest, ExpansionsUnderTwoBasesShareListingsWithoutMixingThem) {
  TempDir other;
  write_text(other.path() / "only-here.txt", "x");
  write_text(other.path() / "src/other.html", "x");
  // Declared outside the loop so that the second round runs with listings already used for both
  // bases.
  GlobListings listings;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto here = glob_paths(dir_.path(), "src/*.html", &listings);
    auto there = glob_paths(other.path(), "src/*.html", &listings);
    ASSERT_TRUE(here.has_value() && there.has_value());
    EXPECT_EQ(as_texts(*here), (std::vector<std::string>{"src/index.html", "src/z.html"}));
    EXPECT_EQ(as_texts(*there), std::vector<std::string>{"src/other.html"});
    // Lists the second base itself, after its src, through the same listings.
    auto top = glob_paths(other.path(), "*.txt", &listings);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(as_texts(*top), std::vector<std::string>{"only-here.txt"});
  }
}

TEST_F(GlobTreeTest, AbsolutePatternsGiveAbsolutePathsWhateverTheBase) {
  const std::string root = dir_.path().native();
  // A base that does not exist: relative patterns match nothing, absolute ones are unaffected.
  const fs::path base = dir_.path() / "no-such-dir";
  // A missing base is an empty result, not an error, even for "**".
  for (const char* relative : {"*", "a.html", "**"}) {
    SCOPED_TRACE(relative);
    auto none = glob_paths(base, relative);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
  }
  // The root goes into the pattern unescaped, so this test needs a temporary path without wildcard
  // characters.
  auto found = glob_paths(base, root + "/src/**/*.html");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(as_texts(*found), (std::vector<std::string>{root + "/src/.dot/in.html", root + "/src/index.html",
                                                        root + "/src/nested/deep.html", root + "/src/z.html"}));
  auto literal = glob_paths(base, root + "/a.html");
  ASSERT_TRUE(literal.has_value());
  EXPECT_EQ(as_texts(*literal), (std::vector<std::string>{root + "/a.html"}));
}

TEST(GlobPatternTest, RejectsMalformedPatternsWithPositions) {
  struct Case {
    std::string pattern;
    std::size_t position;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"src/[a", 4, GLOB_ERROR_INVALID_RANGE},
      {"[]", 0, GLOB_ERROR_INVALID_RANGE},
      {"[!]", 0, GLOB_ERROR_INVALID_RANGE},
      {"a/[!b", 2, GLOB_ERROR_INVALID_RANGE},
      {"\xC3\xA9/[x", 2, GLOB_ERROR_INVALID_RANGE},  // positions count characters, not bytes
      {"***", 2, GLOB_ERROR_WILDCARDS},
      {"src/****/a", 6, GLOB_ERROR_WILDCARDS},
      {"a**", 0, GLOB_ERROR_RECURSIVE_WILDCARDS},
      {"**a", 2, GLOB_ERROR_RECURSIVE_WILDCARDS},
      {"src/**.html", 6, GLOB_ERROR_RECURSIVE_WILDCARDS},
      {"src/a**/b", 4, GLOB_ERROR_RECURSIVE_WILDCARDS},
      // Whole, the bracket holds "/"; split into components it does not close.
      {"a[/]b", 1, GLOB_ERROR_INVALID_RANGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto found = glob_paths("/", c.pattern);
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error().position, c.position);
    EXPECT_EQ(found.error().message, c.message);
  }
  EXPECT_EQ(glob_paths("/", "src/[a").error().text(), "Pattern syntax error near position 4: invalid range pattern");
}

TEST(GlobPatternTest, MatchesOneName) {
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  };
  // In the first star case with several bytes, the star must end up with "a\xC3\xA9", leaving the
  // second \xC3\xA9 for the literal and the three-byte character for "?". The shorter name fails
  // because "?" would have to take the dot that ".txt" needs. A hyphen just before "]" is a plain
  // member, as in "[a-]".
  const std::vector<Case> cases = {
      {"*", ".env", true},
      {"*.css", "a.min.css", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc_", false},
      {"?", "\xC3\xA9", true},  // one character, two bytes
      {"??", "\xC3\xA9", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "Bx", false},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "ax", false},
      {"[a-]", "-", true},
      {"[]a]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[*?]", "?", true},
      {"[*?]", "x", false},
      {"Index.html", "index.html", false},
      {"", "", true},
      {"", "a", false},
      // A star that gives back characters of several bytes, one character at a time.
      {"*\xC3\xA9?.txt", "a\xC3\xA9\xC3\xA9\xE2\x82\xAC.txt", true},
      {"*\xC3\xA9?.txt", "a\xC3\xA9.txt", false},
      {"*?\xE2\x82\xAC", "\xF0\x9F\x98\x80\xE2\x82\xAC", true},
      {"[\xC3\xA0-\xC3\xAF]*", "\xC3\xA9t\xC3\xA9", true},
      {"[!\xC3\xA0-\xC3\xAF]*", "\xC3\xA9t\xC3\xA9", false},
      {"a?c", "a\xFF" "c", true},  // a broken sequence reads as one U+FFFD
      {"a??c", "a\xFF" "c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " ~ " + c.name);
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->matches(c.name), c.matches);
  }
}

TEST(GlobWalkTest, LinkCyclesEnd) {
  TempDir dir;
  const fs::path r = dir.path();
  write_text(r / "loop/f.html", "x");
  write_text(r / "loop/sub/g.html", "x");
  // A relative link target is resolved from the link's own directory, so "." is loop itself, and
  // ".." in loop/sub is loop again.
  fs::create_directory_symlink(".", r / "loop/self");
  fs::create_directory_symlink("..", r / "loop/sub/up");

  auto html = glob_paths(r, "loop/**/*.html");
  ASSERT_TRUE(html.has_value());
  // A link back to a directory that is being listed is matched but not entered again.
  EXPECT_EQ(as_texts(*html), (std::vector<std::string>{"loop/f.html", "loop/sub/g.html"}));

  // The links are listed as directories, yet no path such as loop/self/sub appears, which shows
  // they were not entered.
  auto dirs = glob_paths(r, "loop/**");
  ASSERT_TRUE(dirs.has_value());
  EXPECT_EQ(as_texts(*dirs), (std::vector<std::string>{"loop/self", "loop/sub", "loop/sub/up"}));
}

TEST(GlobWalkTest, LinksToDirectoriesAreFollowed) {
  TempDir dir;
  const fs::path r = dir.path();
  write_text(r / "real/a.html", "x");
  fs::create_directory_symlink("real", r / "linked");
  fs::create_symlink("nowhere", r / "broken.html");
  // The same file is reported under both linked and real: results are told apart by path, not by
  // the file they lead to.
  auto found = glob_paths(r, "**/*.html");
  ASSERT_TRUE(found.has_value());
  // A broken link is no file; its name still matches a wildcard in its directory listing,
  // and its own name as well, but nothing below it.
  EXPECT_EQ(as_texts(*found), (std::vector<std::string>{"broken.html", "linked/a.html", "real/a.html"}));
  for (const char* pattern : {"broken.html", "b*.html"}) {
    SCOPED_TRACE(pattern);
    auto literal = glob_paths(r, pattern);
    ASSERT_TRUE(literal.has_value());
    EXPECT_EQ(as_texts(*literal), std::vector<std::string>{"broken.html"});
  }
  for (const char* pattern : {"broken.html/x", "broken.html/*", "broken.html/"}) {
    SCOPED_TRACE(pattern);
    auto below = glob_paths(r, pattern);
    ASSERT_TRUE(below.has_value());
    EXPECT_TRUE(below->empty());
  }
}

TEST(GlobWalkTest, UnreadableDirectoriesArePassedOver) {
  // The superuser could list shut despite mode 0, and shut/b.html would then be found.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not restrict the superuser";
  TempDir dir;
  const fs::path r = dir.path();
  write_text(r / "open/a.html", "x");
  write_text(r / "shut/b.html", "x");
  ::chmod((r / "shut").c_str(), 0);
  // The mode is restored before the assertions, since a failed ASSERT_TRUE returns at once and
  // would leave the directory closed to whoever removes the tree.
  auto found = glob_paths(r, "**/*.html");
  ::chmod((r / "shut").c_str(), 0755);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(as_texts(*found), (std::vector<std::string>{"open/a.html"}));
}

TEST(GlobWalkTest, NamesThatAreNotUtf8NeverMatchAWildcard) {
  TempDir dir;
  const fs::path r = dir.path();
  write_text(r / "ok.txt", "x");
  // Expansion is stricter here than GlobPattern::matches, which lets "?" match a lone 0xFF byte.
  write_text(r / std::string("bad\xFF.txt"), "x");
  auto found = glob_paths(r, "*.txt");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(as_texts(*found), (std::vector<std::string>{"ok.txt"}));
}

TEST(GlobWalkTest, EscapedTextMatchesOnlyItself) {
  TempDir dir;
  const fs::path r = dir.path();
  write_text(r / "a[b]*?/in.txt", "x");
  write_text(r / "ab/in.txt", "x");
  write_text(r / "a[b]xy/in.txt", "x");
  const std::string escaped = glob_escape((r / "a[b]*?").native());
  auto found = glob_paths("/", escaped + "/*.txt");
  ASSERT_TRUE(found.has_value()) << found.error().text();
  EXPECT_EQ(as_texts(*found), (std::vector<std::string>{(r / "a[b]*?/in.txt").native()}));
}

}  // namespace
}  // namespace quorvane
