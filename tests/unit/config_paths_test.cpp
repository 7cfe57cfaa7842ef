/*
 * Checks how `config_base_dir` and `config_file_path` resolve the `quorvane` tree under a given
 * working directory, using a real temporary directory. Each test calls them on the fixture's path,
 * then compares the returned paths or error texts with what is on disk. The fixture also watches
 * the notice buffer, so a test can tell a first creation, which is announced once, from later
 * calls that stay silent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "core/config/config_paths.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::NoticeWatch;
using testing_support::TempDir;
using testing_support::write_text;

constexpr const char* kCreated = "Configuration and directories created successfully at `./quorvane`.";

class ConfigPathsTest : public ::testing::Test {
 protected:
  // Notices added since the test started.
  std::vector<std::string> new_messages() const { return notices_.added(); }

  TempDir dir_;
  // Members are initialised in declaration order, so this must stay below `dir_`, whose path it
  // copies.
  const fs::path cwd_ = dir_.path();
  NoticeWatch notices_;
};

TEST_F(ConfigPathsTest, FirstCallCreatesBothDirectoriesWithOneNotice) {
  auto path = config_file_path(cwd_);
  ASSERT_TRUE(path.has_value()) << path.error().message();
  EXPECT_EQ(*path, cwd_ / "quorvane" / "config" / "quorvane.config.json");
  EXPECT_TRUE(fs::is_directory(cwd_ / "quorvane" / "config"));
  EXPECT_FALSE(fs::exists(*path));
  EXPECT_EQ(new_messages(), std::vector<std::string>{kCreated});

  auto again = config_file_path(cwd_);
  ASSERT_TRUE(again.has_value());
  auto base = config_base_dir(cwd_);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(*base, cwd_ / "quorvane");
  EXPECT_EQ(new_messages(), std::vector<std::string>{kCreated});
}

TEST_F(ConfigPathsTest, ExistingBaseWithoutConfigDirectory) {
  fs::create_directory(cwd_ / "quorvane");
  auto base = config_base_dir(cwd_);
  ASSERT_TRUE(base.has_value());
  // An existing base is returned as it stands; the missing config directory is added only by
  // `config_file_path`, and without a notice.
  EXPECT_FALSE(fs::exists(cwd_ / "quorvane" / "config"));

  auto path = config_file_path(cwd_);
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(fs::is_directory(cwd_ / "quorvane" / "config"));
  EXPECT_TRUE(new_messages().empty());
}

TEST_F(ConfigPathsTest, FailuresAreIoErrorsAndCreateNothing) {
  write_text(cwd_ / "quorvane", "not a directory");
  auto base = config_base_dir(cwd_);
  // A regular file in place of the base is not noticed here; the error comes once a directory is
  // needed beneath it.
  ASSERT_TRUE(base.has_value());
  auto path = config_file_path(cwd_);
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().kind(), ErrorKind::Io);
  EXPECT_EQ(path.error().message(), "IO error: Not a directory (os error 20)");
  EXPECT_TRUE(fs::is_regular_file(cwd_ / "quorvane"));

  auto gone = config_file_path(cwd_ / "missing");
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message(), "IO error: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(cwd_ / "missing"));
  EXPECT_TRUE(new_messages().empty());
}

TEST_F(ConfigPathsTest, DirectoriesGetFullPermissionsLessTheUmask) {
  // The mask belongs to the whole process, so it is put back before an assertion can leave the
  // test. With 027, 0777 becomes 0750.
  const mode_t old_mask = ::umask(027);
  auto path = config_file_path(cwd_);
  ::umask(old_mask);
  ASSERT_TRUE(path.has_value());
  for (const fs::path& dir : {cwd_ / "quorvane", cwd_ / "quorvane" / "config"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u) << dir;
  }
}

}  // namespace
}  // namespace quorvane
