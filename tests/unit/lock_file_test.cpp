/*
 * Runs the lock file update against a temporary working directory and checks the returned status,
 * the text on stderr, the exact lock text and what is left on disk. The tests seed files, and
 * often a hand-written lock, then call the fixture's build, whose second and later runs see
 * whatever the earlier ones left behind. A listed file goes only if the current build did not
 * write it and it passes the checks on place and kind. The last test uses no files: it checks how
 * the set of output directories is derived from a configuration.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "core/config/lock_file.hpp"
#include "platform/files.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::make_undeletable;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// Refused and missing files are reported on stderr while the status stays a success, so a test
// needs both values to tell a clean update from one with warnings.
struct Update {
  Status status;
  std::string warnings;
};

// One build as the build step runs it: the outputs are written first, then the lock updated.
class LockFileTest : public ::testing::Test {
 protected:
  // The tests delete files below cwd_. With an empty path the joins would resolve against the
  // process's own directory, so a failure here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(cwd_.empty()); }

  // The configuration's output directories: quorvane/dist, and through shared sections the
  // working directory itself, sub/ and locked/.
  static ConfigFs config_with_outputs(std::vector<std::string> shared_outputs = {}) {
    ConfigFs config;
    // With neither an output directory nor a file name set, the project falls back to
    // quorvane/dist.
    config.projects.push_back(ConfigFsProject{"main", {}, std::nullopt, std::nullopt});
    config.shared.emplace();
    // Only the parent of each path counts as an output directory. The fixed entries are appended
    // to the caller's, so a test can add directories but cannot drop these three.
    for (const char* p : {"shared.css", "sub/shared.css", "locked/shared.css"}) shared_outputs.emplace_back(p);
    for (auto& p : shared_outputs) config.shared->push_back(ConfigFsShared{std::move(p), std::nullopt, std::nullopt});
    return config;
  }

  // Nothing from earlier calls is removed here, so building twice with fewer paths makes the
  // difference stale. The outputs carry each path as given, relative or absolute; joining an
  // absolute path to cwd_ yields that path itself, so the file still lands where the output says.
  Update build(const std::vector<std::string>& paths, const ConfigFs& config = config_with_outputs()) {
    std::vector<OutputCss> outputs;
    for (const auto& p : paths) {
      write_text(cwd_ / p, "built");
      outputs.push_back(OutputCss{p, "built"});
    }
    ::testing::internal::CaptureStderr();
    // The status is stored before the capture is read, so the capture is closed on success and on
    // failure. gtest allows one stderr capture at a time, and one left open would abort the next
    // build.
    Status status = update_lock_file(cwd_, outputs, config);
    return Update{std::move(status), ::testing::internal::GetCapturedStderr()};
  }

  // Absolute, so lock texts that contain it start with a slash and sort before relative names.
  std::string dist(std::string_view name) const { return (cwd_ / "quorvane" / "dist" / name).string(); }
  fs::path lock_path() const { return cwd_ / "quorvane" / "quorvane.lock.json"; }
  void write_lock(std::string_view text) { write_text(lock_path(), text); }
  // Growing a deque at its end does not move the elements it holds, so earlier directories stay
  // valid, and all of them last until the fixture is destroyed.
  fs::path extra_dir() { return extra_dirs_.emplace_back().path(); }

  TempDir dir_;
  // Must stay declared after dir_, because members are initialised in declaration order and this
  // one reads dir_.
  const fs::path cwd_ = dir_.path();
  std::deque<TempDir> extra_dirs_;
};

// Takes the path exactly as the lock lists it: the warning quotes the listed text, not a resolved
// path.
std::string missing_warning(std::string_view p) {
  return "Warning: File " + std::string(p) + " does not exist and cannot be deleted.\n";
}
std::string refused_warning(std::string_view p) {
  return "Warning: File " + std::string(p) +
         " is not a regular file inside the working directory or an output directory and was not deleted.\n";
}

TEST_F(LockFileTest, FirstBuildListsEveryOutputOnce) {
  // Lies in an output directory and ends in .css, but no lock lists it. Being unlisted is what
  // must save it.
  write_text(cwd_ / "unrelated.css", "css");
  // Unsorted and with shared.css twice: the lock must hold three entries, the two absolute paths
  // first because a slash sorts before the letter s.
  const auto update = build({dist("b.css"), "shared.css", dist("a.css"), "shared.css"});
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  EXPECT_EQ(update.warnings, "");
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": [\n    \"" + dist("a.css") + "\",\n    \"" + dist("b.css") +
                                    "\",\n    \"shared.css\"\n  ]\n}");
  EXPECT_TRUE(fs::exists(cwd_ / "unrelated.css"));

  // A build without outputs still writes a lock, with an empty list, instead of leaving the old
  // one.
  const auto none = build({});
  ASSERT_TRUE(none.status.has_value());
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": []\n}");
}

TEST_F(LockFileTest, CreatesTheLayoutWhenMissing) {
  // The output goes straight into the working directory, so nothing in the test has made quorvane/
  // yet and the update has to create it.
  const auto update = build({"shared.css"});
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  EXPECT_TRUE(fs::is_directory(cwd_ / "quorvane" / "config"));
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": [\n    \"shared.css\"\n  ]\n}");
}

TEST_F(LockFileTest, LaterBuildDeletesOutputsItNoLongerProduces) {
  ASSERT_TRUE(build({dist("keep.css"), dist("old.css"), "sub/shared.css"}).status.has_value());
  const auto update = build({dist("keep.css")});
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  EXPECT_EQ(update.warnings, "");
  EXPECT_TRUE(fs::exists(dist("keep.css")));
  EXPECT_FALSE(fs::exists(dist("old.css")));
  // Relative texts resolve against the working directory, not the process's directory.
  EXPECT_FALSE(fs::exists(cwd_ / "sub" / "shared.css"));
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": [\n    \"" + dist("keep.css") + "\"\n  ]\n}");
}

TEST_F(LockFileTest, ListedOutputsAlreadyGoneAreReportedAsListed) {
  ASSERT_TRUE(build({dist("a.css"), "gone.css"}).status.has_value());
  fs::remove(dist("a.css"));
  fs::remove(cwd_ / "gone.css");
  const auto update = build({});
  ASSERT_TRUE(update.status.has_value());
  // A listed file that is already gone costs a warning, not the update. The warnings follow sorted
  // order, the absolute path before gone.css, and both entries leave the lock.
  EXPECT_EQ(update.warnings, missing_warning(dist("a.css")) + missing_warning("gone.css"));
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": []\n}");
}

TEST_F(LockFileTest, FilesWrittenByThisBuildAreNeverDeleted) {
  fs::create_directories(cwd_ / "real");
  fs::create_directory_symlink(cwd_ / "real", cwd_ / "link");
  // Each entry names a file that the build below writes under another spelling: absolute against
  // relative, with a dot-dot step, or through the link. On disk link/.. is the parent of real, so
  // link/../e.css is e.css in the working directory. Comparing texts would take all five for stale
  // and delete fresh outputs.
  write_lock(R"({"paths": [")" + (cwd_ / "a.css").string() + R"(", "b.css", "c.css", "link/d.css", "link/../e.css"]})");
  const auto update = build({"./a.css", (cwd_ / "b.css").string(), "real/../c.css", "real/d.css", "e.css"});
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  EXPECT_EQ(update.warnings, "");
  for (const char* name : {"a.css", "b.css", "c.css", "real/d.css", "e.css"}) {
    EXPECT_EQ(read_text(cwd_ / name), "built") << name;
  }
}

TEST_F(LockFileTest, PathsOutsideTheProjectAreLeftAlone) {
  const fs::path other = extra_dir();  // another project's directory
  const fs::path out = extra_dir();    // an output directory of this configuration, outside the working dir
  write_text(other / "dist" / "x.css", "theirs");
  write_text(out / "stale.css", "ours");
  fs::create_directories(cwd_ / "quorvane" / "dist");
  // The link sits in an output directory while its target lies outside. The next one is the
  // reverse, a link outside that points inside. Both must be refused and both links must remain.
  fs::create_symlink(other / "dist" / "x.css", cwd_ / "escape.css");
  fs::create_symlink(cwd_ / "inside.css", other / "link-in.css");
  write_text(cwd_ / "inside.css", "ours too");
  // Names the same file as the first refused entry, by a relative path, provided both temporary
  // directories share a parent.
  const std::string sibling = "../" + other.filename().string() + "/dist/x.css";
  const std::vector<std::string> refused = {
      (other / "dist" / "x.css").string(), sibling, "quorvane/dist", "escape.css", (other / "link-in.css").string()};
  std::string listed;
  // Each refused entry brings its own trailing comma, so the one deletable path added after the
  // loop keeps the JSON valid.
  for (const auto& p : refused) listed += "\"" + p + "\", ";
  write_lock(R"({"paths": [)" + listed + "\"" + (out / "stale.css").string() + "\"]}");

  // The file name s.css is irrelevant; its parent makes out an output directory, which is why
  // out/stale.css may be deleted although it lies outside the working directory.
  const auto update = build({}, config_with_outputs({(out / "s.css").string()}));
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  for (const auto& p : refused) EXPECT_NE(update.warnings.find(refused_warning(p)), std::string::npos) << p;
  EXPECT_EQ(read_text(other / "dist" / "x.css"), "theirs");
  EXPECT_TRUE(fs::is_directory(cwd_ / "quorvane" / "dist"));
  EXPECT_TRUE(fs::is_symlink(cwd_ / "escape.css"));
  EXPECT_TRUE(fs::is_symlink(other / "link-in.css"));
  EXPECT_FALSE(fs::exists(out / "stale.css"));
  // Refused entries are dropped from the lock as well, so they are not listed for the next build.
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": []\n}");
}

TEST_F(LockFileTest, OnlyStaleStyleSheetsDirectlyInOutputDirectoriesAreDeleted) {
  // Makes quorvane/animations an output directory, so spin.css is refused for being a custom
  // animation and not merely for its place.
  ConfigFs config = config_with_outputs({"quorvane/animations/new.css"});
  // The fixture already makes locked an output directory. Naming it as an input too shows that the
  // input role wins.
  config.projects[0].input_paths = {"locked", "in.css"};
  config.critical = std::vector<ConfigFsCritical>{ConfigFsCritical{{"page.css"}, std::nullopt, std::nullopt}};
  struct Case {
    std::string path;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {dist("stale.css"), true},
      {"stale.css", true},
      {"sub/stale.css", true},
      {dist("notes.md"), false},           // not a style sheet
      {dist("deep/x.css"), false},         // below an output directory, not in it
      {"elsewhere/x.css", false},          // in no output directory
      {"in.css", false},                   // an input file
      {"locked/x.css", false},             // below an input directory
      {"page.css", false},                 // a critical page
      {"quorvane/animations/spin.css", false},  // a custom animation
      {"link.css", false},                 // a symbolic link, not a regular file
  };
  std::string listed;
  for (const auto& c : cases) {
    // The link is made after the loop; a regular file written under its name would make
    // create_symlink fail.
    if (c.path != "link.css") write_text(c.path.starts_with("/") ? fs::path(c.path) : cwd_ / c.path, "old");
    listed += (listed.empty() ? "\"" : ", \"") + c.path + "\"";
  }
  write_text(cwd_ / "target.css", "target");
  fs::create_symlink(cwd_ / "target.css", cwd_ / "link.css");
  // Right place and right ending, but a directory. It stays out of the table because the loop
  // above would write it as a regular file.
  fs::create_directories(cwd_ / "dir.css");
  write_lock(R"({"paths": [)" + listed + R"(, "dir.css"]})");

  const auto update = build({}, config);
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const fs::path full = c.path.starts_with("/") ? fs::path(c.path) : cwd_ / c.path;
    // symlink_status looks at the link itself. Following link.css to its target would hide the
    // loss of the link.
    EXPECT_EQ(fs::exists(fs::symlink_status(full)), !c.deleted);
    EXPECT_EQ(update.warnings.find(refused_warning(c.path)) == std::string::npos, c.deleted);
  }
  EXPECT_TRUE(fs::is_directory(cwd_ / "dir.css"));
  EXPECT_NE(update.warnings.find(refused_warning("dir.css")), std::string::npos);
  EXPECT_EQ(read_text(cwd_ / "target.css"), "target");
}

TEST_F(LockFileTest, UnreadableLockFileStopsBeforeAnyChange) {
  struct Case {
    std::string text;
    ErrorKind kind;
    std::string message;
  };
  // Several columns mark the end of the text that settles the error: null ends at column 14, the
  // second "paths" key at 21, and the object without that key closes at 22. The last row is not
  // valid UTF-8 and counts as a read error, hence the different kind.
  const std::vector<Case> cases = {
      {"", ErrorKind::Serialization, "Serialization/Deserialization error: EOF while parsing a value at line 1 column 0"},
      {R"({"paths": null})", ErrorKind::Serialization,
       "Serialization/Deserialization error: invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"paths": {}})", ErrorKind::Serialization,
       "Serialization/Deserialization error: invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"other": ["old.css"]})", ErrorKind::Serialization,
       "Serialization/Deserialization error: missing field `paths` at line 1 column 22"},
      {R"({"paths": [], "paths": []})", ErrorKind::Serialization,
       "Serialization/Deserialization error: duplicate field `paths` at line 1 column 21"},
      {R"([])", ErrorKind::Serialization,
       "Serialization/Deserialization error: invalid length 0, expected struct QuorvaneLock with 1 element at line 1 column 2"},
      {R"(["old.css"])", ErrorKind::Serialization,
       "Serialization/Deserialization error: invalid type: string \"old.css\", expected a sequence at line 1 column 10"},
      {R"({"paths": ["old.css"]} [])", ErrorKind::Serialization,
       "Serialization/Deserialization error: trailing characters at line 1 column 24"},
      {"{\"paths\": [\"\xFF\"]}", ErrorKind::Io, "IO error: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(cwd_ / "old.css", "old");
    write_lock(c.text);
    const auto update = build({"new.css"});
    ASSERT_FALSE(update.status.has_value());
    EXPECT_EQ(update.status.error().kind(), c.kind);
    EXPECT_EQ(update.status.error().message(), c.message);
    // The old list must survive a failed read, and old.css with it, because deletions depend on a
    // list that was fully understood.
    EXPECT_EQ(read_text(lock_path()), c.text);
    EXPECT_TRUE(fs::exists(cwd_ / "old.css"));
  }
}

TEST_F(LockFileTest, ArrayFormIsReadLikeTheObjectForm) {
  write_text(cwd_ / "old.css", "css");
  // The outer array stands for the object and its single element for the paths field, so the inner
  // array holds the file names.
  write_lock(R"([["old.css", "new.css"]])");
  const auto update = build({"new.css"});
  ASSERT_TRUE(update.status.has_value()) << update.status.error().message();
  EXPECT_FALSE(fs::exists(cwd_ / "old.css"));
  EXPECT_TRUE(fs::exists(cwd_ / "new.css"));
}

TEST_F(LockFileTest, NonUtf8PathsAreRecordedLossily) {
  // The byte FF cannot occur in UTF-8. The lock holds the replacement character U+FFFD in its
  // place, written as the bytes EF BF BD.
  ASSERT_TRUE(build({"bad\xFF.css"}).status.has_value());
  EXPECT_EQ(read_text(lock_path()), "{\n  \"paths\": [\n    \"bad\xEF\xBF\xBD.css\"\n  ]\n}");
}

TEST_F(LockFileTest, IoFailuresAreReported) {
  // The working directory is gone: nothing is created.
  const auto gone = update_lock_file(cwd_ / "missing", {}, ConfigFs{});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().message(), "IO error: No such file or directory (os error 2)");

  // The lock file is a directory.
  fs::create_directories(lock_path());
  auto update = build({});
  ASSERT_FALSE(update.status.has_value());
  EXPECT_EQ(update.status.error().message(), "IO error: Is a directory (os error 21)");
  // Removes the still empty directory so that the link below can take its name.
  fs::remove(lock_path());

  // The lock file cannot be written (a dangling link into a missing directory): the
  // deletions are made first.
  fs::create_symlink(cwd_ / "nowhere" / "lock.json", lock_path());
  // Writing through the link would have to create its target, and the directory nowhere does not
  // exist, so the write fails.
  update = build({"a.css"});
  ASSERT_FALSE(update.status.has_value());
  EXPECT_EQ(update.status.error().kind(), ErrorKind::Io);
}

TEST_F(LockFileTest, DeletionFailureStopsAndKeepsTheOldLockFile) {
  write_text(cwd_ / "a.css", "css");
  write_text(cwd_ / "locked" / "x.css", "css");
  write_text(cwd_ / "z.css", "css");
  // Listed in reverse of the sorted order, so the checks at the end can tell sorted visiting from
  // listed order.
  const std::string lock_text = R"({"paths": ["z.css", "locked/x.css", "a.css"]})";
  write_lock(lock_text);
  const auto undo = make_undeletable(cwd_ / "locked" / "x.css");
  if (!undo) GTEST_SKIP() << "cannot make a file undeletable here";
  const auto update = build({"new.css"});
  // Must run before the assertions: a failing ASSERT returns at once and would leave the file
  // undeletable when the temporary directory is cleaned up.
  undo();
  ASSERT_FALSE(update.status.has_value());
  EXPECT_EQ(update.status.error().kind(), ErrorKind::Io);
  // The error depends on how the file was protected: a directory without write permission gives
  // 13, an immutable file gives 1.
  EXPECT_TRUE(update.status.error().message() == "IO error: Permission denied (os error 13)" ||
              update.status.error().message() == "IO error: Operation not permitted (os error 1)")
      << update.status.error().message();
  // With the old list kept, z.css and locked/x.css are still known to the next build.
  EXPECT_EQ(read_text(lock_path()), lock_text);
  // Visited in sorted order: a.css before the failure, z.css not reached.
  EXPECT_FALSE(fs::exists(cwd_ / "a.css"));
  EXPECT_TRUE(fs::exists(cwd_ / "locked" / "x.css"));
  EXPECT_TRUE(fs::exists(cwd_ / "z.css"));
}

TEST(LockOutputDirsTest, ProjectDirectoriesAndSharedParents) {
  ConfigFs config;
  config.projects.push_back(ConfigFsProject{"a", {}, std::nullopt, std::nullopt});
  config.projects.push_back(ConfigFsProject{"b", {}, "../site/css", "all.css"});
  config.shared = std::vector<ConfigFsShared>{ConfigFsShared{"theme/shared.css", std::nullopt, std::nullopt},
                                              ConfigFsShared{"/srv/www/s.css", std::nullopt, std::nullopt}};
  // A file name with a directory of its own adds a second entry: out and css/app.css give /w/out
  // and /w/out/css, while all.css above adds nothing to its project directory.
  config.projects.push_back(ConfigFsProject{"c", {}, "out", "css/app.css"});
  config.shared->push_back(ConfigFsShared{"", std::nullopt, std::nullopt});
  // Project directories come before shared parents, even though project c was added after the
  // shared list was set. Dot-dot steps are kept as written, and an absolute shared path ignores
  // /w.
  EXPECT_EQ(lock_output_dirs("/w", config), (std::vector<fs::path>{"/w/quorvane/dist", "/w/../site/css", "/w/out",
                                                                   "/w/out/css", "/w/theme", "/srv/www"}));
}

}  // namespace
}  // namespace quorvane
