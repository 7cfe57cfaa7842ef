// The guards on writes and deletions: recognising the engine's own files, the "below a
// directory" test, and the output-path check that runs before a build writes anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "core/config/engine_files.hpp"
#include "core/css_builder/output_clash.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

TEST(EngineFilesTest, RolesByPlaceInTheLayout) {
  TempDir dir;
  const fs::path w = dir.path();
  fs::create_directories(w / "real");
  fs::create_directory_symlink(w / "real", w / "quorvane");  // the layout reached through a link
  const EngineFiles files(w);
  struct Case {
    std::string path;
    std::optional<std::string_view> role;
  };
  // Place counts as much as name. quorvane.lock.json has a role in the layout directory but none
  // directly in the working directory, and a scroll file one level below config has none either.
  // In quorvane.scrolls.json a single dot would have to serve both the prefix and the ending.
  const std::vector<Case> cases = {
      {"real/config/quorvane.config.json", "the configuration file"},
      {"real/quorvane.lock.json", "the lock file"},
      {".browserslistrc", "the .browserslistrc file"},
      {"real/config/quorvane.brand.scrolls.json", "an external scroll file"},
      {"real/config/quorvane.x.variables.json", "an external variable file"},
      {"real/animations/spin.css", "a custom animation file"},
      {"real/config/quorvane.scrolls.json", std::nullopt},  // the "*" needs its own dot
      {"real/config/other.json", std::nullopt},
      {"real/config/deeper/quorvane.a.scrolls.json", std::nullopt},
      {"real/dist/app.css", std::nullopt},
      {"quorvane.lock.json", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // None of these files is created, so comparable_path has to cope with names that do not exist
    // yet. The layout is known through the link and the paths go through its target, so both must
    // resolve to the same form.
    EXPECT_EQ(files.role_of(comparable_path(w / c.path)), c.role);
  }
}

TEST(EngineFilesTest, LiesUnderIsStrictAndWholeComponent) {
  struct Case {
    fs::path path;
    fs::path dir;
    bool under;
  };
  // /w/src2 begins with the text /w/src but is a different component, so a plain prefix test would
  // be wrong. A trailing slash on the directory changes nothing, and a directory does not lie
  // under itself.
  const std::vector<Case> cases = {
      {"/w/src/a.html", "/w/src", true},
      {"/w/src/deep/a.html", "/w/src", true},
      {"/w/src/a.html", "/w/src/", true},
      {"/w/src", "/w/src", false},
      {"/w/src2/a.html", "/w/src", false},
      {"/w", "/w/src", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " in " + c.dir.string());
    EXPECT_EQ(lies_under(c.path, c.dir), c.under);
  }
}

// Sets up a small project with a configuration file, an input and a critical page on disk, so that
// outputs can be aimed at each of them.
class OutputClashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_text(w() / "quorvane/config/quorvane.config.json", "{}");
    write_text(w() / "src/index.html", "<p></p>");
    write_text(w() / "page.html", "<head></head>");
    config_.critical = std::vector<ConfigFsCritical>{ConfigFsCritical{{"page.html"}, std::nullopt, std::nullopt}};
  }
  const fs::path& w() const { return dir_.path(); }
  Status check(std::vector<OutputCss> project, std::vector<OutputCss> shared = {}) const {
    struct stat st {};
    // If stat failed, the id below would be built from the zeroed struct and match no real input,
    // so the failure is reported here.
    EXPECT_EQ(::stat((w() / "src/index.html").c_str(), &st), 0);
    // Inputs are identified by device and inode, not by path, which lets an output be recognised
    // under any name of the same file.
    const std::vector<InputFileId> inputs = {InputFileId{st.st_dev, st.st_ino}};
    return check_output_clashes(w(), config_, project, shared, inputs);
  }

  TempDir dir_;
  ConfigFs config_;
};

TEST_F(OutputClashTest, NamesTheFirstOutputThatIsAnotherFileOfTheBuild) {
  fs::create_symlink(w() / "quorvane/config/quorvane.config.json", w() / "linked.css");
  // Unlike the symbolic link above, a hard link has no target to resolve; only the shared device
  // and inode give it away.
  fs::create_hard_link(w() / "src/index.html", w() / "hard.css");
  struct Case {
    std::vector<OutputCss> project;
    std::vector<OutputCss> shared;
    std::optional<std::string> error;
  };
  // The messages quote the path as configured, such as ./src/../page.html, not its resolved form.
  // The lock file does not exist here, so it is recognised by its place alone. In the last case
  // both lists clash and only the project output is named.
  const std::vector<Case> cases = {
      {{{(w() / "quorvane/dist/index.css").string(), ""}}, {{"theme.css", ""}}, std::nullopt},
      {{}, {{"quorvane/quorvane.lock.json", ""}}, "Output path quorvane/quorvane.lock.json is also the lock file"},
      {{}, {{"./src/../page.html", ""}}, "Output path ./src/../page.html is also a critical page"},
      {{}, {{"linked.css", ""}}, "Output path linked.css is also the configuration file"},
      {{}, {{"hard.css", ""}}, "Output path hard.css is also an input file"},
      // Project outputs are checked before shared ones.
      {{{(w() / "src/index.html").string(), ""}}, {{"page.html", ""}},
       "Output path " + (w() / "src/index.html").string() + " is also an input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.value_or("no clash"));
    const Status status = check(c.project, c.shared);
    if (!c.error) {
      EXPECT_TRUE(status.has_value()) << status.error().message();
      continue;
    }
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(status.error().detail(), *c.error);
  }
}


TEST_F(OutputClashTest, ManyOutputsAreResolvedThroughLinkedNamesAndDirectories) {
  fs::create_directories(w() / "out");
  fs::create_symlink(w() / "quorvane/config/quorvane.config.json", w() / "out/linked.css");
  fs::create_directory_symlink(w() / "quorvane/config", w() / "configs");
  // Puts 0.css to 299.css ahead of the path under test, so the check has to get through 300
  // harmless outputs in one directory and still judge the last one by itself.
  const auto many = [&](const fs::path& last) {
    std::vector<OutputCss> outputs;
    for (int i = 0; i < 300; ++i) {
      std::string name = std::to_string(i);
      name += ".css";
      outputs.push_back({(w() / "out" / name).string(), ""});
    }
    outputs.push_back({last.string(), ""});
    return outputs;
  };
  struct Case {
    fs::path last;
    std::optional<std::string> role;
  };
  // 300.css is the next unused name and must pass. linked.css shares its directory with the
  // harmless outputs, so resolving the directory is not enough; the name itself must be followed.
  // The path through configs needs the opposite, a linked directory with a plain name. A path
  // whose directories are missing is no clash and no error.
  const std::vector<Case> cases = {
      {w() / "out/300.css", std::nullopt},
      {w() / "out/linked.css", "the configuration file"},
      {w() / "configs/quorvane.config.json", "the configuration file"},
      {w() / "out/../page.html", "a critical page"},
      {w() / "out/../src/index.html", "an input file"},
      {w() / "missing/dir/f.css", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last.string());
    const Status status = check(many(c.last));
    if (!c.role) {
      EXPECT_TRUE(status.has_value()) << status.error().message();
      continue;
    }
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().detail(), "Output path " + c.last.string() + " is also " + *c.role);
  }
}

}  // namespace
}  // namespace quorvane
