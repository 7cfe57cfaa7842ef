/*
 * Checks that write_file_atomic in CreateNew mode writes a file where the name is free, fails with
 * EEXIST where anything already has that name, and leaves no temporary behind. The default mode is
 * then shown to replace the same file.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "test_support.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// Hidden names are counted too, since directory_iterator leaves out just "." and "..", so a
// leftover temporary would raise the count.
std::size_t entries_in(const fs::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(WriteCreateNewTest, CreatesOnlyWhereNothingExists) {
  TempDir dir;
  const fs::path target = dir.path() / "new.json";
  ASSERT_TRUE(write_file_atomic(target, "first", WriteMode::CreateNew).has_value());
  EXPECT_EQ(read_text(target), "first");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The umask can be read only by setting it, so it is put back at once. With a umask of 022 the
  // expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

  struct Case {
    const char* name;
    fs::path path;
  };
  write_text(dir.path() / "other.json", "theirs");
  fs::create_directory(dir.path() / "adir");
  // The link's own name is taken, so the write is refused and does not go through to new.json.
  fs::create_symlink("new.json", dir.path() / "link.json");
  for (const Case& c : {Case{"a file", target}, Case{"a directory", dir.path() / "adir"},
                        Case{"a link to a file", dir.path() / "link.json"}}) {
    SCOPED_TRACE(c.name);
    auto written = write_file_atomic(c.path, "second", WriteMode::CreateNew);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().os_error, EEXIST);
  }
  EXPECT_EQ(read_text(target), "first");
  // The four are new.json, other.json, adir and link.json.
  EXPECT_EQ(entries_in(dir.path()), 4u);  // no temporary file left behind

  // Replacing stays the default.
  ASSERT_TRUE(write_file_atomic(target, "third").has_value());
  EXPECT_EQ(read_text(target), "third");
}

}  // namespace
}  // namespace quorvane
