// A run reaches every file through the working directory it is handed, never through the
// process's own directory: decoys under the same relative names in the process's directory are
// neither read nor written, and the path texts stay as the configuration writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands/dispatch_mode.hpp"
#include "core/config/lock_file.hpp"
#include "test_doubles.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::config_file_in;
using testing_support::NoticeWatch;
using testing_support::read_text;
using testing_support::RecordingOptimizer;
using testing_support::TempDir;
using testing_support::write_text;

constexpr std::string_view HEAD = "<html><head></head><body></body></html>";

// Every file below a directory with its text, by path relative to it.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    files[entry.path().lexically_relative(root).string()] = entry.is_regular_file() ? read_text(entry.path()) : "<dir>";
  }
  return files;
}

// A directory of a name no other test uses, made in the process's current directory and
// removed with the guard.
class DecoyDir {
 public:
  explicit DecoyDir(const std::string& name) : path_(fs::current_path() / name) {
    std::error_code ec;
    made_ = fs::create_directory(path_, ec);
  }
  ~DecoyDir() {
    std::error_code ec;
    if (made_) fs::remove_all(path_, ec);
  }
  DecoyDir(const DecoyDir&) = delete;
  DecoyDir& operator=(const DecoyDir&) = delete;
  bool made() const { return made_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool made_ = false;
};

TEST(RunDirectoryTest, BuildAndShortenUseTheHandedDirectoryNotTheProcessOne) {
  TempDir temp;
  // Pattern characters in the working directory's name are a place, not a pattern.
  const fs::path project = temp.path() / "site [1]*?";
  // The relative names start with a name of their own, so that the decoys in the process's
  // directory collide with nothing else.
  const std::string top = temp.path().filename().string();
  DecoyDir decoy(top);
  if (!decoy.made()) GTEST_SKIP() << "the process's directory is not writable";
  ASSERT_NE(fs::canonical(fs::current_path()), fs::canonical(temp.path()));

  write_text(config_file_in(project), R"({
    "projects": [{"projectName": "site", "inputPaths": [")" + top + R"(/src/*.html", ")" + top + R"(/only-there.html"],
                  "outputDirPath": ")" + top + R"(/out"}],
    "shared": [{"outputPath": ")" + top + R"(/shared.css", "styles": [")" + top + R"(/base.css", "m=0"]}],
    "critical": [{"fileToInlinePaths": [")" + top + R"(/*.html"], "styles": ["p=0"]}],
    "lock": true
  })");
  write_text(project / "quorvane/config/quorvane.ui.scrolls.json", R"({"scrolls": [{"name": "card", "spells": ["m=1px"]}]})");
  write_text(project / top / "src/a.html", "<p class=\"c=red card\"></p>");
  write_text(project / top / "src/b.html", "<p class=\"align-items=center\"></p>");
  write_text(project / top / "base.css", "a{b:c}");
  write_text(project / top / "page.html", HEAD);
  // The same relative names, and more, in the process's directory.
  write_text(decoy.path() / "src/a.html", "<p class=\"c=blue align-items=center\"></p>");
  write_text(decoy.path() / "src/decoy.html", "<p class=\"c=green\"></p>");
  write_text(decoy.path() / "only-there.html", "<p class=\"m=9\"></p>");
  write_text(decoy.path() / "base.css", "decoy{x:y}");
  write_text(decoy.path() / "page.html", HEAD);
  write_text(decoy.path() / "other.html", HEAD);
  const auto decoys = tree_of(decoy.path());

  RecordingOptimizer optimizer;
  NoticeWatch notices;
  ASSERT_TRUE(dispatch_mode("build", project, optimizer).has_value());
  EXPECT_EQ(tree_of(decoy.path()), decoys);
  EXPECT_EQ(read_text(project / top / "out/a.css"), ".c\\=red{color:red;}.card{margin:1px;}");
  EXPECT_EQ(read_text(project / top / "out/b.css"), ".align-items\\=center{align-items:center;}");
  EXPECT_FALSE(fs::exists(project / top / "out/decoy.css"));
  EXPECT_FALSE(fs::exists(project / top / "out/only-there.css"));
  EXPECT_EQ(read_text(project / top / "shared.css"), ".m\\=0{margin:0;}a{b:c}");
  EXPECT_EQ(read_text(project / top / "page.html"),
            "<html><head><style data-quorvane-critical-css>.p\\=0{padding:0;}</style></head><body></body></html>");
  auto lock = read_lock_json(read_text(project / "quorvane/quorvane.lock.json"));
  ASSERT_TRUE(lock.has_value());
  std::sort(lock->paths.begin(), lock->paths.end());
  // Project outputs lie under the joined output directory; a shared output keeps its text.
  std::vector<std::string> expected = {(project / top / "out/a.css").string(), (project / top / "out/b.css").string(),
                                       top + "/shared.css"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lock->paths, expected);
  EXPECT_EQ(notices.added(), (std::vector<std::string>{"Loaded external scrolls from 'quorvane.ui.scrolls.json'",
                                                       "External scroll files were merged with configuration"}));

  ASSERT_TRUE(dispatch_mode("shorten", project, optimizer).has_value());
  EXPECT_EQ(tree_of(decoy.path()), decoys);
  EXPECT_EQ(read_text(project / top / "src/b.html"), "<p class=\"algn-i=center\"></p>");
}

}  // namespace
}  // namespace quorvane
