/*
 * Checks directory listing, path examination, path joining and the tree walk against real files,
 * links and pipes in a temporary directory. The walk reports through a visitor, and Recorder turns
 * its reports into strings relative to a base, so a test can compare a whole walk as one sequence.
 * What the hooks return also steers the walk: false from file or unlisted ends it, and false from
 * enter_directory passes over that directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/dir_walk.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

class DirWalkTest : public ::testing::Test {
 protected:
  // An empty argument gives the temporary directory with a trailing slash, which the walk tests
  // use as the prefix to strip.
  std::string at(std::string_view relative) const { return (dir_.path() / relative).native(); }
  TempDir dir_;
};

TEST_F(DirWalkTest, ListingsAreSortedByNameBytesWithoutTemporaries) {
  // Order is by unsigned byte value: "B" (0x42), "_" (0x5F), "a" (0x61), then 0xC3 and 0xFF last.
  // A signed comparison would put those two first. The lone 0xFF is not valid UTF-8, so names have
  // to be handled as plain bytes.
  for (const char* name : {"b", "B", "a.txt", "_", "\xC3\xA9", "\xFF", ".qv-0123456789", ".qv-short"}) {
    write_text(dir_.path() / "d" / name, "");
  }
  fs::create_directory(dir_.path() / "d/sub");
  // A link counts as maybe_dir even when its target is missing, because the listing leaves open
  // where a link leads.
  fs::create_symlink("nowhere", dir_.path() / "d/link");
  auto listed = sorted_directory(at("d"));
  ASSERT_TRUE(listed.has_value()) << listed.error().text();
  std::vector<std::pair<std::string, bool>> got;
  for (const DirEntry& entry : *listed) got.emplace_back(entry.name, entry.maybe_dir);
  // The engine's temporaries (".qv-" and ten letters or digits) are no entries; other dot names are.
  const std::vector<std::pair<std::string, bool>> expected = {
      {".qv-short", false}, {"B", false},   {"_", false},          {"a.txt", false}, {"b", false},
      {"link", true},       {"sub", true},  {"\xC3\xA9", false},   {"\xFF", false},
  };
  EXPECT_EQ(got, expected);

  auto missing = sorted_directory(at("none"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
  // Listing a regular file fails with its own error instead of returning an empty list.
  auto file = sorted_directory(at("d/b"));
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().os_error, ENOTDIR);
}

TEST_F(DirWalkTest, ExaminedKindsFollowLinksAndNulNamesNothing) {
  write_text(at("f.html"), "x");
  fs::create_directory(at("d"));
  fs::create_symlink("f.html", at("to-file"));
  fs::create_directory_symlink("d", at("to-dir"));
  fs::create_symlink("nowhere", at("dangling"));
  // A link to itself cannot be resolved, so it ends up as Other, like a dangling one.
  fs::create_symlink("loop", at("loop"));
  // A pipe exists and can be examined, but is neither a file nor a directory.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    PathKind kind;
  };
  // The strings with a NUL are built with an explicit length, since a plain literal would end at
  // that byte and name the existing path.
  const std::vector<Case> cases = {
      {at("f.html"), PathKind::File},
      {at("d"), PathKind::Directory},
      {at("to-file"), PathKind::File},
      {at("to-dir"), PathKind::Directory},
      {at("dangling"), PathKind::Other},
      {at("loop"), PathKind::Other},
      {at("pipe"), PathKind::Other},
      {at("missing"), PathKind::Other},
      // The system call would see only the text before the NUL, an existing file or directory.
      {at("f.html") + std::string("\0.x", 3), PathKind::Other},
      {at("d") + std::string("\0", 1), PathKind::Other},
      {std::string(), PathKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(examine_path(c.path).kind, c.kind);
  }
  struct stat st {};
  // stat follows links, so this is the identity of f.html; examining the link has to give the same
  // pair and not the link's own inode.
  ASSERT_EQ(::stat(at("f.html").c_str(), &st), 0);
  EXPECT_EQ(examine_path(at("to-file")).id, (DeviceInode{st.st_dev, st.st_ino}));
}

TEST(JoinPathTest, JoinsAsTheStandardLibraryJoins) {
  // A slash is added when the directory is non-empty and does not already end in one. Nothing is
  // normalised, so "d/." and "a" give "d/./a".
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"", "a", "a"}, {"/", "a", "/a"}, {"d", "a", "d/a"}, {"d/", "a", "d/a"}, {"d/.", "a", "d/./a"}, {"/x/y", "b c", "/x/y/b c"},
  };
  for (const auto& [dir, name, joined] : cases) {
    SCOPED_TRACE(dir + " + " + name);
    EXPECT_EQ(join_path(dir, name), joined);
    EXPECT_EQ(join_path(dir, name), (fs::path(dir) / name).native());
  }
}

// Every hook call of a walk, in order.
struct Recorder {
  std::vector<std::string> events;
  std::string stop_at;                // a file whose visit ends the walk
  std::vector<DeviceInode> skipped;   // directories not to walk
  // Has to be set before the walk and include the trailing slash.
  std::string base;

  // Removes the prefix by length without comparing it, so the path must lie under base; substr
  // throws if it is shorter.
  std::string rel(const std::string& path) const { return path.substr(base.size()); }
  bool file(std::string path, const PathInfo&) {
    events.push_back("file " + rel(path));
    return rel(path) != stop_at;
  }
  // Returns true, so links that lead nowhere or back to an ancestor are noted and the walk goes
  // on.
  bool invalid(const std::string& path) {
    events.push_back("invalid " + rel(path));
    return true;
  }
  // The decision rests on device and inode, so a directory is declined whatever path leads to it.
  bool enter_directory(const DeviceInode& id) const { return std::ranges::find(skipped, id) == skipped.end(); }
  void left_directory(const DeviceInode&) { events.push_back("left"); }
  bool unlisted(const std::string& path, IoError) {
    events.push_back("unlisted " + rel(path));
    return false;
  }
  std::string entry_path(const std::string& dir, const std::string& name) const { return join_path(dir, name); }
};

TEST_F(DirWalkTest, WalksDepthFirstInSortedOrderAndNeverRoundAnAncestor) {
  write_text(at("src/b.html"), "");
  write_text(at("src/A/x.html"), "");
  write_text(at("src/A/deep/y.html"), "");
  write_text(at(".qv-0123456789"), "");
  // The target is resolved from the link's own directory, src/A/deep, so two steps up end at src.
  // The next link, ".", points at src/A itself.
  fs::create_directory_symlink("../..", at("src/A/deep/up"));  // back to src, on the walk path
  fs::create_directory_symlink(".", at("src/A/here"));
  fs::create_symlink("nowhere", at("src/dangling"));
  ASSERT_EQ(::mkfifo(at("src/pipe").c_str(), 0600), 0);

  Recorder recorder;
  recorder.base = at("");
  EXPECT_TRUE(walk_tree(at("src"), recorder));
  // Each directory is finished before its next sibling: A comes before b.html, and within it deep,
  // here, x.html. The three "left" events belong to deep, A and src, in that order.
  const std::vector<std::string> expected = {
      "invalid src/A/deep/up",  "file src/A/deep/y.html", "left",
      "invalid src/A/here",     "file src/A/x.html",     "left",
      "file src/b.html",        "invalid src/dangling",  "invalid src/pipe",
      "left",
  };
  EXPECT_EQ(recorder.events, expected);

  // A hook that returns false ends the whole walk, leaving each directory it was in.
  Recorder stopped;
  stopped.base = at("");
  // The stop comes three directories deep, hence three "left" events and nothing from x.html
  // onwards.
  stopped.stop_at = "src/A/deep/y.html";
  EXPECT_FALSE(walk_tree(at("src"), stopped));
  EXPECT_EQ(stopped.events, (std::vector<std::string>{"invalid src/A/deep/up", "file src/A/deep/y.html", "left", "left", "left"}));

  // A directory the visitor declines is neither listed nor left.
  Recorder declining;
  declining.base = at("");
  // The identity comes from examine_path, the same kind of value enter_directory receives.
  declining.skipped = {examine_path(at("src/A")).id};
  EXPECT_TRUE(walk_tree(at("src"), declining));
  EXPECT_EQ(declining.events, (std::vector<std::string>{"file src/b.html", "invalid src/dangling", "invalid src/pipe", "left"}));

  // A file or a path that names nothing is the whole walk.
  Recorder single;
  single.base = at("");
  EXPECT_TRUE(walk_tree(at("src/b.html"), single));
  // The text before the NUL names an existing file, yet the path is reported as invalid and keeps
  // its NUL.
  EXPECT_TRUE(walk_tree(at("src/b.html") + std::string("\0", 1), single));
  EXPECT_EQ(single.events, (std::vector<std::string>{"file src/b.html", "invalid src/b.html" + std::string("\0", 1)}));
}

TEST_F(DirWalkTest, ADirectoryThatCannotBeListedGoesToItsHook) {
  // Permission bits do not stop the superuser from reading a directory, so the failure below could
  // not be produced.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser lists every directory";
  write_text(at("src/a/x.html"), "");
  write_text(at("src/b.html"), "");
  fs::permissions(at("src/a"), fs::perms::none);
  Recorder recorder;
  recorder.base = at("");
  // The unlisted hook returns false, so b.html is not reached. src was entered and is left; src/a
  // was not listed and has no "left" event.
  EXPECT_FALSE(walk_tree(at("src"), recorder));
  // Until the permissions are back, this user could not list or delete what src/a contains.
  fs::permissions(at("src/a"), fs::perms::owner_all);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"unlisted src/a", "left"}));
}

}  // namespace
}  // namespace quorvane
