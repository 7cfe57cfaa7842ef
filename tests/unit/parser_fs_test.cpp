#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>

#include "buffer/message_buffer.hpp"
#include "core/parser/parser_fs.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;

using Tokens = std::vector<std::string>;

class ParserFsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvane-parser-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    notices_before_ = get_messages().size();
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& relative, std::string_view content) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Notices added since the test began.
  std::vector<std::string> new_notices() const {
    const std::vector<std::string> all = get_messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(notices_before_), all.end()};
  }

  ParserFs parser_fs() const { return ParserFs{root_, Parser::create()}; }

  fs::path root_;
  std::size_t notices_before_ = 0;
};

TEST_F(ParserFsTest, PerFileWalksDirectoriesInSortedOrder) {
  write("src/b.html", "<p class='b'>");
  write("src/A.html", "<p class='A shared'>");
  write("src/a.html", "<p class='a shared'>");
  write("src/sub/index.html", "<p className='n'>");
  write("src/empty.html", "<p>no tokens</p>");
  fs::create_directories(root_ / "src/nothing");
  auto items = collect_classes_per_file(parser_fs(), {"src"}, root_ / "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  std::vector<std::pair<fs::path, Tokens>> got;
  for (const FileClasses& item : *items) got.emplace_back(item.output_path, item.classes);
  const std::vector<std::pair<fs::path, Tokens>> expected = {
      {root_ / "out/A.css", {"A", "shared"}}, {root_ / "out/a.css", {"a", "shared"}},
      {root_ / "out/b.css", {"b"}},           {root_ / "out/empty.css", {}},
      {root_ / "out/index.css", {"n"}},
  };
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(new_notices().empty());
}

TEST_F(ParserFsTest, PerFileOutputNames) {
  struct Case {
    std::string input;
    std::string output_name;
  };
  const std::vector<Case> cases = {
      {"page.html", "page.css"}, {"page.", "page.css"},     {"a.b.html", "a.b.css"}, {"page", "page.css"},
      {".hidden", ".hidden.css"}, {"..a", "..css"},          {"x.css", "x.css"},      {"dir/./n.jsx", "n.css"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    write(c.input, "class='t'");
    auto items = collect_classes_per_file(parser_fs(), {c.input}, "out");
    ASSERT_TRUE(items.has_value()) << items.error().message();
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].output_path, fs::path("out") / c.output_name);
    EXPECT_EQ((*items)[0].classes, Tokens{"t"});
  }
}

TEST_F(ParserFsTest, PerFileGivesSameNamesTheSameOutputPath) {
  write("src/a/index.html", "class='x'");
  write("src/b/index.html", "class='y x'");
  auto items = collect_classes_per_file(parser_fs(), {"src/a", "src/b/index.html"}, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].output_path, fs::path("out/index.css"));
  EXPECT_EQ((*items)[0].classes, Tokens{"x"});
  EXPECT_EQ((*items)[1].output_path, fs::path("out/index.css"));
  EXPECT_EQ((*items)[1].classes, (Tokens{"y", "x"}));
}

TEST_F(ParserFsTest, MissingInputsAreNoticedAndSkipped) {
  write("a.html", "class='a'");
  write(root_ / "elsewhere/abs.html", "class='abs'");
  auto items = collect_classes_per_file(parser_fs(), {"missing.html", "a.html", (root_ / "elsewhere").string()}, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].classes, Tokens{"a"});
  EXPECT_EQ((*items)[1].classes, Tokens{"abs"});
  EXPECT_EQ(new_notices(), std::vector<std::string>{"Invalid path: " + (root_ / "missing.html").string()});

  Tokens tokens;
  std::unordered_set<std::string> seen;
  ASSERT_TRUE(collect_classes_into(parser_fs(), "relative/missing", tokens, seen).has_value());
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(new_notices().back(), "Invalid path: relative/missing");
}

// The system calls would see only the text before the NUL and read a.html or walk src instead.
TEST_F(ParserFsTest, PathsWithNulBytesNameNothing) {
  write("a.html", "class='a'");
  write("src/b.html", "class='b'");
  const std::string file("a.html\0.x", 9);
  const std::string dir("src\0", 4);
  auto items = collect_classes_per_file(parser_fs(), {file, dir}, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  EXPECT_TRUE(items->empty());
  const std::string prefix = "Invalid path: " + root_.string() + "/";
  EXPECT_EQ(new_notices(), (std::vector<std::string>{prefix + file, prefix + dir}));

  Tokens tokens;
  std::unordered_set<std::string> seen;
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / file, tokens, seen).has_value());
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / dir, tokens, seen).has_value());
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(new_notices(), (std::vector<std::string>{prefix + file, prefix + dir, prefix + file, prefix + dir}));
}

TEST_F(ParserFsTest, FilesThatAreNotUtf8FailBothWalks) {
  write("src/a.html", "class='a'");
  write("src/image.png", "\x89PNG\r\n\x1A\n\xFF\xFE");
  auto items = collect_classes_per_file(parser_fs(), {"src"}, "out");
  ASSERT_FALSE(items.has_value());
  EXPECT_EQ(items.error().kind(), ErrorKind::Io);
  EXPECT_EQ(items.error().message(), "IO error: stream did not contain valid UTF-8");

  // The tokens added before the failure stay in the caller's accumulators.
  Tokens tokens;
  std::unordered_set<std::string> seen;
  auto status = collect_classes_into(parser_fs(), root_ / "src", tokens, seen);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().kind(), ErrorKind::Io);
  EXPECT_EQ(tokens, Tokens{"a"});
}

TEST_F(ParserFsTest, IntoDeduplicatesAcrossFiles) {
  write("src/1.html", "class='a b'");
  write("src/2/x.jsx", "className={'b c'}");
  write("other.html", "q!c=red;");
  Tokens tokens = {"z"};
  std::unordered_set<std::string> seen = {"z"};
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / "src", tokens, seen).has_value());
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / "other.html", tokens, seen).has_value());
  EXPECT_EQ(tokens, (Tokens{"z", "a", "b", "c", "q!c=red;"}));
}

TEST_F(ParserFsTest, EntryNamesThatAreNotUtf8) {
  write("src/ok.html", "class='ok'");
  write("src/bad\xFF.html", "class='bad'");
  auto items = collect_classes_per_file(parser_fs(), {"src"}, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].classes, Tokens{"ok"});
  EXPECT_EQ(new_notices(), std::vector<std::string>{"Invalid path: " + root_.string() + "/src/bad\uFFFD.html"});

  // The shared walk passes entry paths on unconverted and reads the file.
  Tokens tokens;
  std::unordered_set<std::string> seen;
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / "src", tokens, seen).has_value());
  EXPECT_EQ(tokens, (Tokens{"bad", "ok"}));
}

TEST_F(ParserFsTest, LinksAreFollowedButNotRoundAnAncestor) {
  write("src/a.html", "class='a'");
  write("src/sub/b.html", "class='b'");
  write("lib/c.html", "class='c'");
  fs::create_directory_symlink("..", root_ / "src/sub/up");
  fs::create_directory_symlink("../../lib", root_ / "src/sub/lib");
  fs::create_symlink("../a.html", root_ / "src/sub/link.html");

  auto items = collect_classes_per_file(parser_fs(), {"src"}, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  std::vector<std::pair<fs::path, Tokens>> got;
  for (const FileClasses& item : *items) got.emplace_back(item.output_path, item.classes);
  const std::vector<std::pair<fs::path, Tokens>> expected = {
      {"out/a.css", {"a"}}, {"out/b.css", {"b"}}, {"out/c.css", {"c"}}, {"out/link.css", {"a"}}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(new_notices(), std::vector<std::string>{"Invalid path: " + (root_ / "src/sub/up").string()});

  Tokens tokens;
  std::unordered_set<std::string> seen;
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / "src", tokens, seen).has_value());
  EXPECT_EQ(tokens, (Tokens{"a", "b", "c"}));
  EXPECT_EQ(new_notices().back(), "Invalid path: " + (root_ / "src/sub/up").string());

  // A link that loops onto itself cannot be examined at all.
  fs::create_symlink("self", root_ / "self");
  ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / "self", tokens, seen).has_value());
  EXPECT_EQ(new_notices().back(), "Invalid path: " + (root_ / "self").string());
}

TEST_F(ParserFsTest, SortedDirEntries) {
  write("d/b", "");
  write("d/B", "");
  write("d/a.txt", "");
  write("d/_", "");
  write("d/\xC3\xA9", "");  // é: bytes from 0x80 up sort after every ASCII name
  write("d/z", "");
  fs::create_directories(root_ / "d/c");
  fs::create_symlink("nowhere", root_ / "d/dangling");
  auto entries = sorted_dir_entries(root_ / "d");
  ASSERT_TRUE(entries.has_value()) << entries.error().message();
  const std::vector<fs::path> expected = {root_ / "d/B", root_ / "d/_", root_ / "d/a.txt", root_ / "d/b",
                                          root_ / "d/c", root_ / "d/dangling", root_ / "d/z",
                                          root_ / "d/\xC3\xA9"};
  EXPECT_EQ(*entries, expected);

  auto missing = sorted_dir_entries(root_ / "none");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "IO error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane
