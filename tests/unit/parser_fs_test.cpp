/*
 * Runs the file-level collectors against real directory trees built in a temporary folder. Tests
 * write files, links or pipes under root_, walk them, and compare tokens, output paths and the
 * notices added meanwhile. The per-file walk returns a token list for each file, the project walk
 * one list for its inputs together, and collect_classes_into adds to accumulators the caller
 * holds. An unusable path leads to a notice and the walk goes on, whereas file content that is not
 * UTF-8 fails the call. The last test holds several thread settings against a run with one thread.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <stdlib.h>
#include <sys/stat.h>

#include "buffer/message_buffer.hpp"
#include "core/parser/parser_fs.hpp"
#include "platform/glob.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;

using Tokens = std::vector<std::string>;

// get_messages may already hold entries from earlier tests, so SetUp notes its length and
// new_notices skips that many. The count stays right only while nothing shortens the list during a
// test.
class ParserFsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the six X characters in place, so it needs a writable
    // string, and root_ can be set only after the call.
    std::string pattern = (fs::temp_directory_path() / "quorvane-parser-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    notices_before_ = get_messages().size();
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& relative, std::string_view content) {
    // Joining with an absolute path yields that path alone, so callers may also pass one that
    // already starts with root_.
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the content is written out before
    // a walk reads it.
    std::ofstream(path, std::ios::binary) << content;
  }

  // Notices added since the test began.
  std::vector<std::string> new_notices() const {
    const std::vector<std::string> all = get_messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(notices_before_), all.end()};
  }

  ParserFs parser_fs(std::size_t threads = 0) const { return ParserFs{root_, Parser::create(), threads}; }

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
  // Names compare by byte, so A.html precedes a.html. index.css lies directly in out because the
  // sub directory is not carried over. empty.html still gets an item, the empty directory none,
  // and shared appears twice since repeats are dropped only within a file.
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
  // Only the text from the last dot on is replaced, so a.b.html gives a.b.css. A dot at the very
  // start does not count, which leaves .hidden whole. In ..a the last dot is the second one, so
  // the stem is a single dot and adding .css gives ..css.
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
    // The output directory is used as given: a relative out is not joined to root_ as the inputs
    // are.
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
  // This call takes its path as it stands, so the notice shows it without root_. A missing path
  // still counts as success and adds no tokens.
  ASSERT_TRUE(collect_classes_into(parser_fs(), "relative/missing", tokens, seen).has_value());
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(new_notices().back(), "Invalid path: relative/missing");
}

// The system calls would see only the text before the NUL and read a.html or walk src instead.
TEST_F(ParserFsTest, PathsWithNulBytesNameNothing) {
  write("a.html", "class='a'");
  write("src/b.html", "class='b'");
  // The length is given because the string would otherwise end at the NUL: 6 bytes of a.html, the
  // NUL and 2 more make 9.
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
  // 0x89 can only continue a UTF-8 sequence, so the first byte already makes the file invalid. The
  // name sorts after a.html, which is why token a is collected before the failure.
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
  // The notice shows U+FFFD in place of the 0xFF byte. The file yields no item, and the walk still
  // goes on to ok.html.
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
  // Link targets are relative to the directory holding the link. Here .. names src, which the walk
  // is already inside, so following it would go round in circles; ../../lib names the lib
  // directory beside src, a new place that is walked.
  fs::create_directory_symlink("..", root_ / "src/sub/up");
  fs::create_directory_symlink("../../lib", root_ / "src/sub/lib");
  fs::create_symlink("../a.html", root_ / "src/sub/link.html");

  auto items = collect_classes_per_file(parser_fs(), {"src"}, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  std::vector<std::pair<fs::path, Tokens>> got;
  for (const FileClasses& item : *items) got.emplace_back(item.output_path, item.classes);
  // link.html gives an item of its own, named after the link, although its content is that of
  // a.html.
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
  // Sorting is by byte: B is 0x42, _ is 0x5F, a is 0x61, and é starts with 0xC3. The listing
  // covers one level and includes the directory and the dangling link, so a caller has to find out
  // for itself what each entry is.
  const std::vector<fs::path> expected = {root_ / "d/B", root_ / "d/_", root_ / "d/a.txt", root_ / "d/b",
                                          root_ / "d/c", root_ / "d/dangling", root_ / "d/z",
                                          root_ / "d/\xC3\xA9"};
  EXPECT_EQ(*entries, expected);

  auto missing = sorted_dir_entries(root_ / "none");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "IO error: No such file or directory (os error 2)");
}

// A trailing `**` lists every directory below, each of which holds the ones under it: every file
// is still read once and listed once, and an entry that is no file is reported once.
TEST_F(ParserFsTest, FilesReachedAgainAreTakenOnce) {
  write("src/a/x.html", "class='x'");
  write("src/a/b/y.html", "class='y x'");
  write("src/a/b/c/z.html", "class='z'");
  write("src/a/b/c/w.html", "class='w'");
  // Opening a pipe for reading normally blocks until something opens it for writing, which nothing
  // here does. A walk has to recognise the entry as no regular file before such an open, or the
  // test would hang.
  ASSERT_EQ(::mkfifo((root_ / "src/a/b/pipe").c_str(), 0600), 0);
  auto found = glob_paths(root_, (root_ / "src/**").string());
  ASSERT_TRUE(found.has_value());
  std::vector<std::string> inputs = *found;
  inputs.push_back("src/a/x.html");   // a file given again by name
  inputs.push_back("src/a/../a/x.html");  // and by another spelling of the same name
  // The pattern gives three directories, src/a, src/a/b and src/a/b/c; the two names added by hand
  // make five.
  ASSERT_EQ(inputs.size(), 5u);

  auto items = collect_classes_per_file(parser_fs(), inputs, "out");
  ASSERT_TRUE(items.has_value()) << items.error().message();
  std::vector<std::pair<fs::path, Tokens>> got;
  for (const FileClasses& item : *items) got.emplace_back(item.output_path, item.classes);
  // Directories and files are sorted together, so b comes before x.html and c before y.html: w and
  // z are reached first, x last.
  const std::vector<std::pair<fs::path, Tokens>> expected = {
      {"out/w.css", {"w"}}, {"out/z.css", {"z"}}, {"out/y.css", {"y", "x"}}, {"out/x.css", {"x"}}};
  EXPECT_EQ(got, expected);
  const std::vector<std::string> one_notice = {"Invalid path: " + (root_ / "src/a/b/pipe").string()};
  EXPECT_EQ(new_notices(), one_notice);

  const std::size_t before = get_messages().size();
  auto tokens = collect_project_classes(parser_fs(), inputs);
  ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
  EXPECT_EQ(*tokens, (Tokens{"w", "z", "y", "x"}));
  // Reporting once holds within a call; a new call reports the pipe again.
  EXPECT_EQ(get_messages().size(), before + 1);
  EXPECT_EQ(get_messages().back(), one_notice[0]);
}

// The project walk gives what collect_classes_into gives over the same inputs in turn.
TEST_F(ParserFsTest, ProjectTokensMatchTheWalkOfEachInput) {
  write("src/1.html", "class='a b'");
  write("src/2/x.jsx", "className={'b c'}");
  write("other.html", "q!c=red; class='a d'");
  const std::vector<std::string> inputs = {"src", "missing", "other.html"};
  Tokens expected;
  std::unordered_set<std::string> seen;
  for (const std::string& input : inputs) ASSERT_TRUE(collect_classes_into(parser_fs(), root_ / input, expected, seen).has_value());
  const std::vector<std::string> notices = new_notices();
  auto tokens = collect_project_classes(parser_fs(), inputs);
  ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
  EXPECT_EQ(*tokens, expected);
  // In other.html the quoted class pass runs before the template pass, so d precedes q!c=red;
  // although it stands later in the text.
  EXPECT_EQ(expected, (Tokens{"a", "b", "c", "d", "q!c=red;"}));
  std::vector<std::string> twice = notices;
  twice.insert(twice.end(), notices.begin(), notices.end());
  EXPECT_EQ(new_notices(), twice);
}

// Files are read and scanned on a pool; what comes out must be what one thread gives: the same
// tokens in the same order, the same notices in the same order, and the first failure in walk
// order, however the threads finish.
TEST_F(ParserFsTest, PooledWalksMatchTheSingleThreadedWalk) {
  struct Outcome {
    std::string error;
    std::vector<std::pair<fs::path, Tokens>> items;
    Tokens tokens;
    std::vector<std::string> notices;
    bool operator==(const Outcome&) const = default;
  };
  // The fixed seed and a generator whose sequence the C++ standard defines make the random numbers
  // the same on each run, so a failure can be repeated.
  std::mt19937 random(14);
  const auto token = [&] {
    std::string text = std::to_string(random() % 3000);
    text.insert(0, 1, 't');
    text += '=';
    text += std::to_string(random() % 7);
    return text;
  };
  // A corpus of many files over nested directories, with entries that are not files.
  for (int i = 0; i < 900; ++i) {
    // The paths follow from i alone, and the cases below rely on that. For 284, 284 % 11 gives d9,
    // 284 % 3 is not 0 so there is a subdirectory, 284 % 5 gives e4, and an even number gets .jsx:
    // src/d9/e4/f284.jsx. A change to these formulas means new paths in the cases.
    const std::string dir = "src/d" + std::to_string(i % 11) + (i % 3 ? "/e" + std::to_string(i % 5) : "");
    std::string text = "<p class='";
    // The bound is drawn again on every pass, from the generator token also uses, so an edit here
    // changes the files written after it. The bound is at least 1, so one token or more is
    // written.
    for (int k = 0; k < 1 + static_cast<int>(random() % 40); ++k) text += token() + " ";
    text += "'><b className={`" + token() + " " + token() + "`}>";
    write(dir + "/f" + std::to_string(i) + (i % 2 ? ".html" : ".jsx"), text);
    if (i % 97 == 0) {
      ASSERT_EQ(::mkfifo((root_ / dir / fs::path("p").concat(std::to_string(i))).c_str(), 0600), 0);
    }
  }
  fs::create_directory_symlink("..", root_ / "src/d4/up");
  fs::create_symlink("nowhere", root_ / "src/d7/dangling.html");

  struct Case {
    std::string name;
    std::vector<std::string> broken;  // files made invalid UTF-8 before the run
    std::vector<std::string> inputs;
  };
  const std::vector<Case> cases = {
      {"whole tree", {}, {"src"}},
      {"inputs overlapping", {}, {"src/d3", "src", "src/d3/e3", "missing"}},
      {"late failure", {"src/d9/e4/f284.jsx"}, {"src"}},
      // Entries that are no file lie between the two (src/d4/up, src/d5/p291, src/d7/dangling.html).
      {"two failures: the first in walk order wins", {"src/d9/f9.html", "src/d3/f3.html"}, {"src"}},
      {"failure in the first input, notices before it", {"src/d0/f0.jsx"}, {"missing", "src/d0", "src/d1"}},
  };
  // Runs both walks in turn and gathers their notices as one sequence. The second error follows a
  // slash even when the first walk succeeded, so the text tells which of the two failed.
  const auto run = [&](const Case& c, std::size_t threads) {
    Outcome out;
    const std::size_t before = get_messages().size();
    auto items = collect_classes_per_file(parser_fs(threads), c.inputs, "out");
    if (items) {
      for (const FileClasses& item : *items) out.items.emplace_back(item.output_path, item.classes);
    } else {
      out.error = items.error().message();
    }
    auto tokens = collect_project_classes(parser_fs(threads), c.inputs);
    if (tokens) {
      out.tokens = *tokens;
    } else {
      out.error += " / " + tokens.error().message();
    }
    const std::vector<std::string> all = get_messages();
    out.notices.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 0xC3 opens a two-byte sequence that the end of the file cuts off, which makes the file
    // invalid UTF-8.
    for (const std::string& file : c.broken) write(file, "class='ok' \xC3");
    const Outcome one = run(c, 1);
    EXPECT_EQ(one.error.empty(), c.broken.empty()) << one.error;
    if (c.broken.empty()) {
      EXPECT_FALSE(one.items.empty());
      EXPECT_FALSE(one.tokens.empty());
    }
    EXPECT_FALSE(one.notices.empty());
    // 0 is the default of parser_fs, so it is the setting the other tests here run with.
    for (std::size_t threads : {2u, 8u, 0u}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(run(c, threads), one);
    }
    // Makes the file readable again so that this failure does not reach the next case. The text is
    // not the one first generated, which does not matter because each case takes its own baseline
    // from one thread.
    for (const std::string& file : c.broken) write(file, "class='ok'");
  }
}

}  // namespace
}  // namespace quorvane
