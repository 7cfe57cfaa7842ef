/*
 * Checks the command that rewrites long property names in source files to their aliases, along
 * with the byte formatter and the file walk. The command tests share a fixture: a test writes a
 * configuration and sources into a fresh temporary directory, runs shorten on it, then reads the
 * files back and compares the one summary notice. Files are rewritten in place, so a second run
 * starts from the result of the first. The tests also pin what must stay untouched: other text,
 * binary files, and the engine's own files and outputs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "commands/shorten.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::config_file_in;
using testing_support::make_undeletable;
using testing_support::NoticeWatch;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(FormatByteSizeTest, UnitsAndRounding) {
  // The unit is chosen from the byte count before rounding, so 1048575 stays in KB and prints as
  // 1024.00 KB. GB is the largest unit. INT64_MIN has no positive counterpart in 64 bits, so its
  // size cannot be found by plain negation; 2^63 over 2^30 gives the 8589934592 shown.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0 B"},          {1023, "1023 B"},          {-1023, "-1023 B"},     {1024, "1.00 KB"},
      {1536, "1.50 KB"},   {1152, "1.12 KB"},         {1184, "1.16 KB"},      {-2048, "-2.00 KB"},
      {1048575, "1024.00 KB"}, {1048576, "1.00 MB"},  {1073741824, "1.00 GB"}, {-1073741824, "-1.00 GB"},
      {INT64_MIN, "-8589934592.00 GB"},
      // Exact halves go to the even hundredth, up as well as down.
      {1408, "1.38 KB"},   {1664, "1.62 KB"},         {-1408, "-1.38 KB"},    {1179648, "1.12 MB"},
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(format_byte_size(bytes), text);
  }
}

// Makes a file that can be neither replaced nor rewritten in place; gives the undo, or nothing.
std::function<void()> make_unwritable(const fs::path& file) {
  // Root is not held back by permission bits, so another means is needed there, and it may give
  // nothing.
  if (::geteuid() == 0) return make_undeletable(file);
  const fs::path dir = file.parent_path();
  fs::permissions(file, fs::perms::owner_read);
  // A directory without write permission takes no new file and no rename, which rules out
  // replacing the file; the read-only bit above rules out writing into it. The execute bit stays
  // so that files inside can still be opened.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  // The paths are captured by value, since the undo runs after this function has returned.
  return [file, dir] {
    fs::permissions(dir, fs::perms::owner_all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  };
}

// Gives each test its own temporary project directory, since gtest builds a new fixture object for
// each test.
class ShortenTest : public ::testing::Test {
 protected:
  // The argument is pasted into the configuration as it is, so it must be a valid JSON array. The
  // scroll named card is there so that a class naming a scroll can be shown to stay as it is.
  void project(const std::string& input_paths_json) {
    write_text(config_file_in(dir_.path()),
               R"({"scrolls": [{"name": "card", "spells": ["padding=1rem"]}], "projects": [{"projectName": "p", "inputPaths": )" +
                   input_paths_json + "}]}");
  }
  fs::path at(const char* name) const { return dir_.path() / name; }
  TempDir dir_;
};

TEST_F(ShortenTest, RewritesTokensTemplatesAndCountsOccurrences) {
  project(R"(["src"])");
  write_text(at("src/a.html"),
             "<p class=\"align-items=center\"></p><p class=\"align-items=center\"></p><p class=\"align-items=center\"></p>");
  write_text(at("src/b.html"), "<i class=\"q!align-items=center----animation-delay=1s; hover:color=red all=unset card\"></i>");
  write_text(at("src/c.html"), "<i class=\"algn-i=center c=red\"></i>");
  // Taken before the run: an unchanged time later shows that a file with nothing to shorten is not
  // even written again.
  const auto c_before = fs::last_write_time(at("src/c.html"));
  NoticeWatch notices;
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_EQ(read_text(at("src/a.html")),
            "<p class=\"algn-i=center\"></p><p class=\"algn-i=center\"></p><p class=\"algn-i=center\"></p>");
  // The empty piece and its separators stay; self-paired names and scrolls are left alone.
  EXPECT_EQ(read_text(at("src/b.html")), "<i class=\"q!algn-i=center----anim-dl=1s; hover:c=red all=unset card\"></i>");
  EXPECT_EQ(fs::last_write_time(at("src/c.html")), c_before);
  // align-items to algn-i saves 5 bytes, three times in a.html and once in b.html; animation-delay
  // to anim-dl saves 8 and color to c saves 4, 32 in all. The count is five because a whole
  // template counts as one spell, although two of its pieces changed.
  const std::int64_t saved = 3 * 5 + 5 + 8 + 4;
  EXPECT_EQ(notices.added(),
            std::vector<std::string>{"5 spells shortened in 2 files, " + std::to_string(saved) + " B saved."});
}

TEST_F(ShortenTest, OneChangeUsesTheSingularAndNothingChangedAddsNoNotice) {
  // The missing input file is no error; the run goes on with the page that exists.
  project(R"(["page.html", "missing.html"])");
  write_text(at("page.html"), "<p class=\"padding-top=1px\"></p>");
  {
    NoticeWatch notices;
    ASSERT_TRUE(shorten(dir_.path()).has_value());
    EXPECT_EQ(notices.added(), std::vector<std::string>{"1 spell shortened in 1 file, 9 B saved."});
  }
  // The second run meets pt=1px, which is already short, so nothing changes and no summary is
  // queued.
  NoticeWatch notices;
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_TRUE(notices.added().empty());
}

TEST_F(ShortenTest, FilesThatAreNotTextAreSkipped) {
  project(R"(["src"])");
  // The bytes 0x89, 0xFF and 0xFE are not valid UTF-8 here. The class after them would be
  // shortened in a text file, so it shows that the whole file was passed over.
  write_text(at("src/logo.png"), "\x89PNG\xFF\xFE class=\"color=red\"");
  write_text(at("src/a.html"), "<p class=\"color=red\"></p>");
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_EQ(read_text(at("src/logo.png")), "\x89PNG\xFF\xFE class=\"color=red\"");
  EXPECT_EQ(read_text(at("src/a.html")), "<p class=\"c=red\"></p>");
}

TEST_F(ShortenTest, AWriteFailureStopsTheRunAndKeepsEarlierRewrites) {
  project(R"(["a.html", "b.html", "c.html"])");
  for (const char* name : {"a.html", "b.html", "c.html"}) write_text(at(name), "<p class=\"color=red\"></p>");
  // The failing file comes last in the input list, so the two before it have been handled by then.
  // Without root the whole directory is read-only, so those two can be rewritten only in place.
  const auto undo = make_unwritable(at("c.html"));
  if (!undo) GTEST_SKIP() << "cannot make a file unwritable here";
  NoticeWatch notices;
  auto result = shorten(dir_.path());
  // Undone before the first ASSERT, which could leave the test early with a directory that cannot
  // be cleaned up.
  undo();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(at("a.html")), "<p class=\"c=red\"></p>");
  EXPECT_EQ(read_text(at("b.html")), "<p class=\"c=red\"></p>");
  EXPECT_EQ(read_text(at("c.html")), "<p class=\"color=red\"></p>");
  // No summary is queued after a failure, even though two files were changed.
  EXPECT_TRUE(notices.added().empty());
}

TEST_F(ShortenTest, OnlyWholeClassTokensAreRewritten) {
  project(R"(["page.html"])");
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
    std::uint64_t spells;
  };
  // Replacing text blindly would go wrong in these cases: color=red is also the end of
  // background-color=red, which must become bg-c=red and not background-c=red. Just the name
  // before the equals sign changes, so color:color=red becomes color:c=red. A count of zero means
  // that the file must stay as it is, and the expected text is then left empty.
  const std::vector<Case> cases = {
      {"a spell that ends another spell", R"(<p class="color=red background-color=red"></p>)",
       R"(<p class="c=red bg-c=red"></p>)", 2},
      {"the shorter spell seen second", R"(<p class="background-color=red color=red"></p>)",
       R"(<p class="bg-c=red c=red"></p>)", 2},
      {"a spell that begins another token", R"(<p class="color=red color=red-ish"></p>)",
       R"(<p class="c=red c=red-ish"></p>)", 2},
      {"the same spell twice, in two attributes", R"(<p class="color=red"></p><i class='color=red'></i>)",
       R"(<p class="c=red"></p><i class='c=red'></i>)", 2},
      {"the component's name in the effects", R"(<p class="color:color=red"></p>)", R"(<p class="color:c=red"></p>)",
       1},
      {"the component's name in the focus", R"(<p class="{_>_color}color=red"></p>)",
       R"(<p class="{_>_color}c=red"></p>)", 1},
      {"a spell inside a template, and the same spell beside it",
       R"(<p class="q!color=red--padding-top=1px; color=red"></p>)", R"(<p class="q!c=red--pt=1px; c=red"></p>)", 2},
      {"a template outside any attribute", "<script>const t = 'q!color=red;';</script>",
       "<script>const t = 'q!c=red;';</script>", 1},
      {"a spell inside a longer token", R"(<p class="xcolor=red my-color=red"></p>)", "", 0},
      {"text outside class values stays", "<p class=\"color=red\">color=red</p><script>'color=red'</script>",
       "<p class=\"c=red\">color=red</p><script>'color=red'</script>", 1},
      {"braced values, quotes and brackets as boundaries",
       R"(<p className={cond ? "color=red" : 'align-items=center'}></p><i class={`{_>_p}color=red`}></i>)",
       R"(<p className={cond ? "c=red" : 'algn-i=center'}></p><i class={`{_>_p}c=red`}></i>)", 3},
      {"a braced piece whose token is not one run of the text", R"(<p className={"col"or=red}></p>)", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(at("page.html"), c.text);
    NoticeWatch notices;
    ASSERT_TRUE(shorten(dir_.path()).has_value());
    if (c.spells == 0) {
      EXPECT_EQ(read_text(at("page.html")), c.text);
      EXPECT_TRUE(notices.added().empty());
      continue;
    }
    EXPECT_EQ(read_text(at("page.html")), c.expected);
    // Derived from the two texts: the first case saves 4 bytes for color and 12 for
    // background-color, so its notice says 16 B.
    const std::int64_t saved = static_cast<std::int64_t>(c.text.size() - c.expected.size());
    EXPECT_EQ(notices.added(), std::vector<std::string>{fmt::format("{} spell{} shortened in 1 file, {} B saved.",
                                                                    c.spells, c.spells == 1 ? "" : "s", saved)});
  }
}

TEST_F(ShortenTest, ManyDistinctTokensInOneFile) {
  project(R"(["page.html"])");
  std::string text = "<p class=\"";
  std::string expected = text;
  for (int i = 0; i < 5000; ++i) {
    text += fmt::format("padding-top={}px ", i);
    expected += fmt::format("pt={}px ", i);
  }
  text += "\"></p>";
  expected += "\"></p>";
  write_text(at("page.html"), text);
  NoticeWatch notices;
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_EQ(read_text(at("page.html")), expected);
  // padding-top to pt saves 9 bytes each time; 5000 times that is 45000 bytes, or 43.945 KB before
  // rounding up.
  EXPECT_EQ(notices.added(), std::vector<std::string>{"5000 spells shortened in 1 file, 43.95 KB saved."});
}

TEST_F(ShortenTest, TheEnginesOwnFilesAndOutputsAreNeverRewritten) {
  write_text(config_file_in(dir_.path()),
             R"({"projects": [{"projectName": "p", "inputPaths": ["**/*"], "outputDirPath": "out"},)"
             R"( {"projectName": "q", "inputPaths": ["q.html"], "outputDirPath": "one", "singleOutputFileName": "all.css"}],)"
             R"( "shared": [{"outputPath": "shared.css", "styles": ["q!color=red;"]}]})");
  const std::string spell = R"(<p class="color=red"></p>)";
  // The first project's pattern matches these files too, so they stay unchanged only because they
  // are the engine's own files or configured outputs. That includes one/all.css, which is the
  // output of the other project. Several are named as JSON but hold markup, and the run still has
  // to succeed.
  const std::vector<const char*> untouched = {
      "quorvane/config/quorvane.a.scrolls.json", "quorvane/config/quorvane.a.variables.json",
      "quorvane/quorvane.lock.json",             "quorvane/animations/spin.css",
      ".browserslistrc",                         "out/page.css",
      "one/all.css",                             "shared.css",
  };
  for (const char* name : untouched) write_text(at(name), spell);
  write_text(at("page.html"), spell);
  write_text(at("q.html"), spell);
  // The configuration itself contains a spell that could be shortened, in the styles of the shared
  // sheet.
  const std::string config_before = read_text(config_file_in(dir_.path()));
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_EQ(read_text(config_file_in(dir_.path())), config_before);
  for (const char* name : untouched) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_text(at(name)), spell);
  }
  EXPECT_EQ(read_text(at("page.html")), R"(<p class="c=red"></p>)");
  // Both projects take this page as input, and it still comes out shortened just once.
  EXPECT_EQ(read_text(at("q.html")), R"(<p class="c=red"></p>)");
}

TEST_F(ShortenTest, SourcesAreRewrittenThroughLinksAndKeepTheirPermissions) {
  project(R"(["link.html"])");
  write_text(at("real/page.html"), "<p class=\"color=red\"></p>");
  ::chmod(at("real/page.html").c_str(), 0640);
  // A relative link target is resolved from the directory that holds the link, here the project
  // directory.
  fs::create_symlink("real/page.html", at("link.html"));
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  // symlink_status looks at the link itself. Replacing the link with a regular file would leave
  // the real page unchanged and fail here.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at("link.html"))));
  EXPECT_EQ(read_text(at("real/page.html")), "<p class=\"c=red\"></p>");
  struct stat st {};
  ASSERT_EQ(::stat(at("real/page.html").c_str(), &st), 0);
  // The mask drops the file type bits, so that only the permissions are compared.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing but the rewritten file is left in its directory (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(at("real")), fs::directory_iterator()), 1);
}

TEST_F(ShortenTest, TheWalkListsEveryFileAndSurvivesALinkToAnAncestor) {
  write_text(at("src/a.html"), "");
  write_text(at("src/deep/b.html"), "");
  // The link leads back to src, so a walk that followed it without a check would go round through
  // deep/up again and again.
  fs::create_symlink(dir_.path() / "src", at("src/deep/up"));
  std::vector<fs::path> files;
  ASSERT_TRUE(collect_files_recursive(at("src"), files).has_value());
  // Directory iteration has no fixed order, so the list is sorted before it is compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{at("src/a.html"), at("src/deep/b.html")}));

  std::vector<fs::path> none;
  // A start directory that does not exist counts as empty, not as an error.
  ASSERT_TRUE(collect_files_recursive(at("nothing-here"), none).has_value());
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quorvane
