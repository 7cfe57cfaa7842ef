/*
 * Checks that replace_user_file rewrites a user's file in place, keeping its inode, hard links,
 * mode and owner, and that it refuses when the file is no longer the one that was read. The caller
 * first takes a snapshot, then passes the snapshot's identity and text along with the new content,
 * and the outcome says Replaced, Changed or Vanished.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_file.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

struct stat stat_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st;
}

// Takes the snapshot directly before the write, so nothing changes in between and Replaced is the
// expected outcome.
IoResult<UserFileWrite> rewrite(const fs::path& path, std::string_view content) {
  auto read = read_file_snapshot(path);
  EXPECT_TRUE(read.has_value());
  return replace_user_file(path, content, read->identity, read->text);
}

TEST(UserFileTest, HardLinksModeAndOwnerAreKept) {
  TempDir dir;
  const fs::path page = dir.path() / "page.html";
  write_text(page, "old text");
  ::chmod(page.c_str(), 0604);
  // A second name for the same inode shows how the file was written: renaming a new file over
  // page.html would leave this name with the old text.
  fs::create_hard_link(page, dir.path() / "linked.html");
  const ino_t inode = stat_of(page).st_ino;
  ASSERT_EQ(rewrite(page, "a longer new text").value(), UserFileWrite::Replaced);
  EXPECT_EQ(read_text(dir.path() / "linked.html"), "a longer new text");
  EXPECT_EQ(stat_of(page).st_ino, inode);
  EXPECT_EQ(stat_of(page).st_mode & 07777, 0604u);
  // The new text is shorter than the last, so the file must also be cut; otherwise the old tail
  // would remain and read "shortger new text".
  ASSERT_EQ(rewrite(page, "short").value(), UserFileWrite::Replaced);
  EXPECT_EQ(read_text(dir.path() / "linked.html"), "short");

  const fs::path own = dir.path() / "own.html";
  write_text(own, "old");
  // Giving a file to another user needs root. Without it the owner check still runs, with the
  // current user's ids.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(own.c_str(), 1000, 1000), 0);
  }
  const struct stat before = stat_of(own);
  ASSERT_EQ(rewrite(own, "new").value(), UserFileWrite::Replaced);
  const struct stat after = stat_of(own);
  EXPECT_EQ(read_text(own), "new");
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // The three are page.html, linked.html and own.html; a leftover temporary would make four.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(UserFileTest, AFileChangedOrRemovedSinceItWasReadIsNotReplaced) {
  TempDir dir;
  const fs::path page = dir.path() / "page.html";
  struct Case {
    const char* name;
    void (*meanwhile)(const fs::path&);
    UserFileWrite outcome;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"edited", [](const fs::path& p) { write_text(p, "the user's edit"); }, UserFileWrite::Changed, true},
      {"replaced by another file",
       [](const fs::path& p) {
         // The text is the same as in the snapshot, so just the file's identity can reveal the
         // change.
         write_text(p.string() + ".new", "old text");
         fs::rename(p.string() + ".new", p);
       },
       UserFileWrite::Changed, true},
      {"removed", [](const fs::path& p) { fs::remove(p); }, UserFileWrite::Vanished, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new copy, since the one before has changed or removed the page.
    write_text(page, "old text");
    auto read = read_file_snapshot(page);
    ASSERT_TRUE(read.has_value());
    // The comma operator runs the change first and then reads its result. A removed file cannot be
    // read, so an empty text stands for it.
    const std::string after_edit = (c.meanwhile(page), c.exists ? read_text(page) : "");
    auto written = replace_user_file(page, "engine text", read->identity, read->text);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, c.outcome);
    EXPECT_EQ(fs::exists(page), c.exists);
    if (c.exists) {
      EXPECT_EQ(read_text(page), after_edit);
    }
    // Also shows that a vanished file is not created again and that a refused write leaves no
    // temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.exists ? 1 : 0);
  }
}

}  // namespace
}  // namespace quorvane
