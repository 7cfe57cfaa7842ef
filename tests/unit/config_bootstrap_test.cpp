/*
 * Runs get_or_create_config against a new temporary directory in each test and compares three
 * results: the returned configuration or error, the bytes left on disk and the notices issued. The
 * tests arrange files under `quorvane` first, then open a NoticeWatch where notices matter, then
 * call run with a mode word. The order counts, because a watch reports just the notices that came
 * after it was opened. Successful creation is checked against default_config_json, and failures
 * must leave whatever stood at the configuration path unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "core/config/config_bootstrap.hpp"
#include "core/config/config_json.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::config_file_in;
using testing_support::NoticeWatch;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;
using Strings = std::vector<std::string>;

// Expected when the run has to create the base directory itself; a base that already exists
// suppresses it, even for "init".
constexpr const char* DIRECTORIES_CREATED = "Configuration and directories created successfully at `./quorvane`.";

class BootstrapTest : public ::testing::Test {
 protected:
  const fs::path& wd() const { return dir_.path(); }
  Result<ConfigFs> run(std::string_view mode) { return get_or_create_config(wd(), mode); }
  // The expected text ends with the working directory, not with the path of the configuration
  // file.
  std::string exists_notice() const { return "Configuration file already exists at " + wd().native() + "."; }

  // GoogleTest builds a new fixture object for each test, so no test sees files of another.
  TempDir dir_;
};

// ASSERT_EQ returns from this helper only, not from the calling test. It is still needed here,
// since projects[0] must not be read from an empty list.
void expect_default(const ConfigFs& config) {
  ASSERT_EQ(config.projects.size(), 1u);
  EXPECT_EQ(config.projects[0], (ConfigFsProject{"main", {}, std::nullopt, std::nullopt}));
  EXPECT_FALSE(config.variables.has_value());
  EXPECT_FALSE(config.shared.has_value());
  EXPECT_FALSE(config.critical.has_value());
  EXPECT_FALSE(config.scrolls.has_value());
  EXPECT_FALSE(config.lock.has_value());
  EXPECT_TRUE(config.shared_spells.empty());
  EXPECT_TRUE(config.custom_animations.empty());
}

TEST_F(BootstrapTest, InitTwiceCreatesOnceThenReportsTheExistingFile) {
  NoticeWatch first;
  auto created = run("init");
  ASSERT_TRUE(created.has_value()) << created.error().message();
  expect_default(*created);
  EXPECT_EQ(read_text(config_file_in(wd())), default_config_json());
  EXPECT_EQ(first.added(), Strings{DIRECTORIES_CREATED});

  // Loading notices come before the one of the second "init"; the file is left as it is.
  write_text(wd() / "quorvane/config/quorvane.ui.scrolls.json", R"({"scrolls":[]})");
  // A second watch starts from zero, so the exact comparison below also proves that the second run
  // does not announce the directories again.
  NoticeWatch second;
  auto again = run("init");
  ASSERT_TRUE(again.has_value()) << again.error().message();
  expect_default(*again);
  EXPECT_EQ(read_text(config_file_in(wd())), default_config_json());
  EXPECT_EQ(second.added(), (Strings{"Loaded external scrolls from 'quorvane.ui.scrolls.json'", exists_notice()}));
}

TEST_F(BootstrapTest, OnlyTheExactWordInitAddsTheNotice) {
  write_text(config_file_in(wd()), R"({"projects":[{"projectName":"site","inputPaths":[]}]})");
  // Near misses are included: the mode is neither trimmed nor compared without regard to case, so
  // "Init" and "init " act like "build".
  for (const char* mode : {"build", "shorten", "Init", "init ", ""}) {
    SCOPED_TRACE(mode);
    NoticeWatch notices;
    auto config = run(mode);
    ASSERT_TRUE(config.has_value());
    ASSERT_EQ(config->projects.size(), 1u);
    EXPECT_EQ(config->projects[0].project_name, "site");
    EXPECT_EQ(notices.added(), Strings{});
  }
}

TEST_F(BootstrapTest, MissingFileIsCreatedSilentlyWhenTheBaseExists) {
  for (const char* mode : {"build", "shorten", "init"}) {
    SCOPED_TRACE(mode);
    // The previous mode created the file, so without this reset the later modes would load it
    // instead of creating it.
    fs::remove_all(wd() / "quorvane");
    fs::create_directories(wd() / "quorvane");
    write_text(wd() / "quorvane/animations/fade.css", "x");  // not loaded in the run that creates the file
    NoticeWatch notices;
    auto config = run(mode);
    ASSERT_TRUE(config.has_value()) << config.error().message();
    expect_default(*config);
    EXPECT_EQ(read_text(config_file_in(wd())), default_config_json());
    EXPECT_EQ(notices.added(), Strings{});
  }
}

TEST_F(BootstrapTest, FailuresLeaveTheFileAsItIs) {
  struct Case {
    std::string name;
    std::string config_text;
    // Runs after the configuration file is written. A nullptr entry gives an empty std::function,
    // which tests as false and is skipped.
    std::function<void(const fs::path& wd)> extra;
    ErrorKind kind;
  };
  // Text that can be decoded but not parsed gives InvalidInput, while bytes that are not UTF-8
  // give Io, whether they stand in the configuration or in an animation file.
  const std::vector<Case> cases = {
      {"syntax error", R"({"projects": [})", nullptr, ErrorKind::InvalidInput},
      {"wrong record", R"({"projects": null})", nullptr, ErrorKind::InvalidInput},
      {"empty file", "", nullptr, ErrorKind::InvalidInput},
      {"not UTF-8", "{\"projects\":[]}\xFF", nullptr, ErrorKind::Io},
      {"an animation file that is not UTF-8", R"({"projects":[]})",
       [](const fs::path& wd) { write_text(wd / "quorvane/animations/bad.css", "\xFF"); }, ErrorKind::Io},
      {"a configuration path that is a directory", "", nullptr, ErrorKind::Io},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(wd() / "quorvane");
    // This case is picked by its name, so renaming it in the table alone would write an empty file
    // instead of a directory. Its config_text is unused.
    if (c.name == "a configuration path that is a directory") {
      fs::create_directories(config_file_in(wd()));
    } else {
      write_text(config_file_in(wd()), c.config_text);
    }
    if (c.extra) c.extra(wd());
    // Both modes run on the same files with no reset between them, so a first run that repaired or
    // replaced the file would show up in the second.
    for (const char* mode : {"init", "build"}) {
      auto config = run(mode);
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error().kind(), c.kind) << config.error().message();
      if (fs::is_regular_file(config_file_in(wd()))) {
        EXPECT_EQ(read_text(config_file_in(wd())), c.config_text);
      } else {
        EXPECT_TRUE(fs::is_directory(config_file_in(wd())));
      }
    }
  }
}

TEST_F(BootstrapTest, ParseFailureWrapsTheSerializationText) {
  write_text(config_file_in(wd()), "{\n  \"projects\": [\n}");
  auto config = run("build");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().kind(), ErrorKind::InvalidInput);
  EXPECT_THAT(config.error().message(),
              ::testing::StartsWith("Invalid input: Failed to parse config. Serialization/Deserialization error: "));
  // MatchesRegex has to match the whole message, so the position must be its very end.
  EXPECT_THAT(config.error().message(), ::testing::MatchesRegex(".* at line [0-9]+ column [0-9]+"));
}

TEST_F(BootstrapTest, LayoutErrorsAreReturnedAndNothingIsWritten) {
  // A regular file with the base directory's name makes it impossible to create that directory or
  // anything below it.
  write_text(wd() / "quorvane", "a file where the base directory belongs");
  auto config = run("init");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(wd() / "quorvane"), "a file where the base directory belongs");
}

TEST_F(BootstrapTest, ALinkToAMissingFileIsWrittenThrough) {
  fs::create_directories(wd() / "quorvane/config");
  // The target's parent must exist, because opening a file for writing creates the file but no
  // directories.
  fs::create_directories(wd() / "shared");
  fs::create_symlink(wd() / "shared/team.config.json", config_file_in(wd()));
  auto config = run("build");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  // is_symlink looks at the link itself, not its target, so this fails if the link was replaced by
  // a regular file.
  EXPECT_TRUE(fs::is_symlink(config_file_in(wd())));
  EXPECT_EQ(read_text(wd() / "shared/team.config.json"), default_config_json());
}

}  // namespace
}  // namespace quorvane
