#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/shorten.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::config_file_in;
using testing_support::CurrentDirGuard;
using testing_support::make_undeletable;
using testing_support::NoticeWatch;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(FormatByteSizeTest, UnitsAndRounding) {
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

class ShortenTest : public ::testing::Test {
 protected:
  void project(const std::string& input_paths_json) {
    write_text(config_file_in(dir_.path()),
               R"({"scrolls": [{"name": "card", "spells": ["padding=1rem"]}], "projects": [{"projectName": "p", "inputPaths": )" +
                   input_paths_json + "}]}");
  }
  fs::path at(const char* name) const { return dir_.path() / name; }
  TempDir dir_;
  // Input patterns are matched against the process's current directory, the run's working directory.
  CurrentDirGuard cwd_{dir_.path()};
};

TEST_F(ShortenTest, RewritesTokensTemplatesAndCountsOccurrences) {
  project(R"(["src"])");
  write_text(at("src/a.html"),
             "<p class=\"align-items=center\"></p><p class=\"align-items=center\"></p><p class=\"align-items=center\"></p>");
  write_text(at("src/b.html"), "<i class=\"q!align-items=center----animation-delay=1s; hover:color=red all=unset card\"></i>");
  write_text(at("src/c.html"), "<i class=\"algn-i=center c=red\"></i>");
  const auto c_before = fs::last_write_time(at("src/c.html"));
  NoticeWatch notices;
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_EQ(read_text(at("src/a.html")),
            "<p class=\"algn-i=center\"></p><p class=\"algn-i=center\"></p><p class=\"algn-i=center\"></p>");
  // The empty piece and its separators stay; self-paired names and scrolls are left alone.
  EXPECT_EQ(read_text(at("src/b.html")), "<i class=\"q!algn-i=center----anim-dl=1s; hover:c=red all=unset card\"></i>");
  EXPECT_EQ(fs::last_write_time(at("src/c.html")), c_before);
  const std::int64_t saved = 3 * 5 + 5 + 8 + 4;
  EXPECT_EQ(notices.added(),
            std::vector<std::string>{"5 spells shortened in 2 files, " + std::to_string(saved) + " B saved."});
}

TEST_F(ShortenTest, OneChangeUsesTheSingularAndNothingChangedAddsNoNotice) {
  project(R"(["page.html", "missing.html"])");
  write_text(at("page.html"), "<p class=\"padding-top=1px\"></p>");
  {
    NoticeWatch notices;
    ASSERT_TRUE(shorten(dir_.path()).has_value());
    EXPECT_EQ(notices.added(), std::vector<std::string>{"1 spell shortened in 1 file, 9 B saved."});
  }
  NoticeWatch notices;
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_TRUE(notices.added().empty());
}

TEST_F(ShortenTest, FilesThatAreNotTextAreSkipped) {
  project(R"(["src"])");
  write_text(at("src/logo.png"), "\x89PNG\xFF\xFE class=\"color=red\"");
  write_text(at("src/a.html"), "<p class=\"color=red\"></p>");
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_EQ(read_text(at("src/logo.png")), "\x89PNG\xFF\xFE class=\"color=red\"");
  EXPECT_EQ(read_text(at("src/a.html")), "<p class=\"c=red\"></p>");
}

TEST_F(ShortenTest, AWriteFailureStopsTheRunAndKeepsEarlierRewrites) {
  project(R"(["a.html", "b.html", "c.html"])");
  for (const char* name : {"a.html", "b.html", "c.html"}) write_text(at(name), "<p class=\"color=red\"></p>");
  const auto undo = make_undeletable(at("c.html"));
  if (!undo) GTEST_SKIP() << "cannot make a file unwritable here";
  NoticeWatch notices;
  auto result = shorten(dir_.path());
  undo();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(at("a.html")), "<p class=\"c=red\"></p>");
  EXPECT_EQ(read_text(at("b.html")), "<p class=\"c=red\"></p>");
  EXPECT_EQ(read_text(at("c.html")), "<p class=\"color=red\"></p>");
  EXPECT_TRUE(notices.added().empty());
}

TEST_F(ShortenTest, TheRewriteIsTextualAndFindsTheComponentByItsFirstOccurrence) {
  project(R"(["page.html"])");
  write_text(at("page.html"),
             "<p class=\"{_>_color}color=red align-items=center\">align-items=center</p>"
             "<script>const x = 'align-items=center';</script>");
  NoticeWatch notices;
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  // Every occurrence anywhere in the file; the component's text inside the focus comes first.
  EXPECT_EQ(read_text(at("page.html")),
            "<p class=\"{_>_c}color=red algn-i=center\">algn-i=center</p>"
            "<script>const x = 'algn-i=center';</script>");
  EXPECT_EQ(notices.added(), std::vector<std::string>{"4 spells shortened in 1 file, 19 B saved."});
}

TEST_F(ShortenTest, SourcesAreRewrittenThroughLinksAndKeepTheirPermissions) {
  project(R"(["link.html"])");
  write_text(at("real/page.html"), "<p class=\"color=red\"></p>");
  ::chmod(at("real/page.html").c_str(), 0640);
  fs::create_symlink("real/page.html", at("link.html"));
  ASSERT_TRUE(shorten(dir_.path()).has_value());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at("link.html"))));
  EXPECT_EQ(read_text(at("real/page.html")), "<p class=\"c=red\"></p>");
  struct stat st {};
  ASSERT_EQ(::stat(at("real/page.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing but the rewritten file is left in its directory (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(at("real")), fs::directory_iterator()), 1);
}

TEST_F(ShortenTest, TheWalkListsEveryFileAndSurvivesALinkToAnAncestor) {
  write_text(at("src/a.html"), "");
  write_text(at("src/deep/b.html"), "");
  fs::create_symlink(dir_.path() / "src", at("src/deep/up"));
  std::vector<fs::path> files;
  ASSERT_TRUE(collect_files_recursive(at("src"), files).has_value());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{at("src/a.html"), at("src/deep/b.html")}));

  std::vector<fs::path> none;
  ASSERT_TRUE(collect_files_recursive(at("nothing-here"), none).has_value());
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quorvane
