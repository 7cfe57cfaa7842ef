/*
 * Exercises the file layer for generated files: the shape of temporary names, the modes of new and
 * replaced files, staging before publishing, the refusal of anything but regular files, and the
 * clean-up of old temporaries. Staging writes a temporary beside the target, and the caller then
 * either publishes it over the target or discards it. Directory listings after the writes show
 * that no temporary stays behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "core/engine_error.hpp"
#include "platform/files.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// Sorted, because the order of directory iteration is unspecified. Hidden names are included,
// which makes leftover temporaries visible.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Moves the access and modification times into the past, so a test can have an old file without
// waiting. It returns void because ASSERT macros need that, and a failure leaves just this helper.
void age(const fs::path& file, int seconds) {
  const timeval then{::time(nullptr) - seconds, 0};
  const timeval times[2] = {then, then};
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

TEST(TemporaryNameTest, OnlyTheEnginesShape) {
  // The shape is ".qv-" and exactly ten letters or digits. Nine or eleven fail, and so does a "-"
  // among the ten; "qv-Ab3dE6gH9jk" has the right total length but lacks the dot.
  const std::vector<std::pair<const char*, bool>> cases = {
      {".qv-Ab3dE6gH9j", true},   {".qv-0000000000", true}, {".qv-Ab3dE6gH9", false}, {".qv-Ab3dE6gH9jk", false},
      {".qv-Ab3dE6gH9-", false},  {"qv-Ab3dE6gH9jk", false}, {".index.html.quorvane-AbCdEf", false},
      {".qv-", false},            {"index.html", false},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_engine_temporary_name(name), expected);
  }
}

TEST(SafeWriteTest, NewFilesFollowTheUmaskInForce) {
  TempDir dir;
  // The umask belongs to the whole process, so it is saved here and restored before the checks.
  // Changing it between writes shows that it is applied at each write and not remembered: 0666
  // becomes 0644 under 022 and 0600 under 077.
  const mode_t saved = ::umask(022);
  ASSERT_TRUE(write_generated_file(dir.path() / "a.css", "a").has_value());
  ::umask(077);
  ASSERT_TRUE(write_generated_file(dir.path() / "b.css", "b").has_value());
  ASSERT_TRUE(write_file_atomic(dir.path() / "c.json", "c", WriteMode::CreateNew).has_value());
  ::umask(saved);
  for (const auto& [name, mode] : std::vector<std::pair<const char*, mode_t>>{{"a.css", 0644}, {"b.css", 0600}, {"c.json", 0600}}) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.css", "b.css", "c.json"}));
}

TEST(SafeWriteTest, AStagedSheetTouchesNoTargetUntilPublished) {
  TempDir dir;
  const fs::path kept = dir.path() / "kept.css";
  const fs::path dropped = dir.path() / "dropped.css";
  write_text(kept, "old");
  ::chmod(kept.c_str(), 0640);
  // The target's mode was set to 0640 beforehand, to show later that publishing keeps the mode of
  // the file it replaces.
  auto staged = stage_generated_file(kept, "new");
  ASSERT_TRUE(staged.has_value());
  auto discarded = stage_generated_file(dropped, "never");
  ASSERT_TRUE(discarded.has_value());
  // Staged, the targets are as they were; only temporaries lie beside them.
  EXPECT_EQ(read_text(kept), "old");
  EXPECT_FALSE(fs::exists(dropped));
  // The three names are kept.css and the two temporaries; dropped.css does not exist yet.
  EXPECT_EQ(names_in(dir.path()).size(), 3u);
  ASSERT_TRUE(publish_staged_file(*staged).has_value());
  // Removes the temporary without creating the target, so kept.css is the one name left.
  discard_staged_file(*discarded);
  EXPECT_EQ(read_text(kept), "new");
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kept.css"}));
  // A target that is a directory fails when staged, and leaves nothing behind.
  fs::create_directory(dir.path() / "adir.css");
  // The refusal comes at staging, so a caller that stages several files learns of it before any
  // target has changed.
  auto refused = stage_generated_file(dir.path() / "adir.css", "x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "Is a directory (os error 21)");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"adir.css", "kept.css"}));
}

TEST(SafeWriteTest, ANameOfTheLongestLengthIsWritten) {
  TempDir dir;
  // 251 characters and ".css" make 255, the usual limit for a file name. A temporary name made by
  // lengthening the target's name would exceed it.
  const fs::path target = dir.path() / (std::string(251, 'n') + ".css");
  ASSERT_TRUE(write_generated_file(target, "x").has_value());
  ASSERT_TRUE(write_file_atomic(target, "y").has_value());
  EXPECT_EQ(read_text(target), "y");
}

TEST(SafeWriteTest, OnlyRegularFilesAreReadOrReplaced) {
  TempDir dir;
  // Opening a FIFO for reading can block until a writer appears, and /dev/zero has no end, so the
  // file type must be checked before reading.
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero");
  fs::create_symlink("/dev/null", dir.path() / "null.css");
  fs::create_directory(dir.path() / "adir");
  struct Case {
    const char* name;
    fs::path path;
    std::string read_error;
  };
  const std::vector<Case> cases = {
      {"a FIFO", fifo, "IO error: " + fifo.string() + " is not a regular file"},
      {"a link to a device", dir.path() / "zero", "IO error: " + (dir.path() / "zero").string() + " is not a regular file"},
      {"a directory", dir.path() / "adir", "IO error: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> read = read_file_utf8(c.path);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message(), c.read_error);
  }
  // Links are followed for the type check, so a ".css" link to a device is refused like the
  // device, and the message names the link's path.
  for (const fs::path& target : {fifo, dir.path() / "null.css", dir.path() / "zero"}) {
    SCOPED_TRACE(target.string());
    Status written = write_generated_file(target, "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message(), "IO error: " + target.string() + " is not a regular file");
    EXPECT_FALSE(write_file_atomic(target, "x").has_value());
  }
  struct stat st {};
  // Confirms that /dev/null is still a character device, since a write run as root could have put
  // a regular file in its place.
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"adir", "null.css", "pipe", "zero"}));
}

TEST(SafeWriteTest, StaleTemporariesAreRemovedAndFreshOnesKept) {
  TempDir dir;
  // A file must be old and have the engine's name shape to be removed. Two hours is old enough and
  // one minute is not; ".qv-old" is too short for the shape, so it stays whatever its age.
  const std::vector<std::pair<const char*, int>> files = {
      {".qv-OldOldOld1", 7200}, {".qv-NewNewNew1", 60}, {".qv-old", 7200}, {"page.html", 7200}};
  for (const auto& [name, seconds] : files) {
    write_text(dir.path() / name, "x");
    age(dir.path() / name, seconds);
  }
  // A directory is kept although its name and age both fit. It is aged after creation, as creating
  // it sets its times to now.
  fs::create_directory(dir.path() / ".qv-OldDirDir1");
  age(dir.path() / ".qv-OldDirDir1", 7200);
  remove_stale_temporaries(dir.path());
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".qv-NewNewNew1", ".qv-OldDirDir1", ".qv-old", "page.html"}));
}

}  // namespace
}  // namespace quorvane
