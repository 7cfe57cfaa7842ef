// The build and shorten reach the same files for the same inputs: both take their walk from the
// platform's directory walk, links, cycles and names that name nothing included.
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

#include "commands/shorten.hpp"
#include "core/parser/parser_fs.hpp"
#include "platform/glob.hpp"
#include "platform/unicode.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_text;

std::string nul(std::string_view before, std::string_view after) {
  std::string text(before);
  text += '\0';
  text += after;
  return text;
}

class WalkParityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"src/a.html", "src/B.html", "src/sub/c.jsx", "lib/d.html", "other.html",
                             "src/bad\xFF.html", "src/bad\xFE/e.html", "src/.qv-0123456789"}) {
      write_text(root() / file, "<p class='x'></p>");
      struct stat st {};
      ASSERT_EQ(::stat((root() / file).c_str(), &st), 0);
      names_[DeviceInode{st.st_dev, st.st_ino}] = file;
    }
    fs::create_directory_symlink("..", root() / "src/sub/up");         // a cycle
    fs::create_symlink("self", root() / "src/sub/self");                // a link that loops onto itself
    fs::create_symlink("a.html", root() / "src/link.html");             // a file under a second name
    fs::create_directory_symlink("../lib", root() / "src/lib");         // a directory outside
    fs::create_symlink("nowhere.html", root() / "src/dangling.html");   // a link to nothing
    ASSERT_EQ(::mkfifo((root() / "src/pipe").c_str(), 0600), 0);
  }
  const fs::path& root() const { return dir_.path(); }

  // The distinct files of a walk by their fixture names, in the order first reached.
  std::vector<std::string> named(const std::vector<DeviceInode>& ids) const {
    std::vector<std::string> out;
    for (const DeviceInode& id : ids) {
      const auto name = names_.find(id);
      const std::string text = name == names_.end() ? "?" : name->second;
      if (std::ranges::find(out, text) == out.end()) out.push_back(text);
    }
    return out;
  }

  // The files shorten would rewrite; when asked, only the inputs themselves and the files below
  // them whose path is UTF-8.
  std::vector<std::string> shorten_files(const std::vector<std::string>& inputs, bool utf8_below_input) const {
    std::vector<DeviceInode> ids;
    for (const std::string& input : inputs) {
      const fs::path joined = root() / input;
      std::vector<fs::path> files;
      EXPECT_TRUE(collect_files_recursive(joined, files).has_value());
      for (const fs::path& file : files) {
        if (utf8_below_input && file != joined && !is_valid_utf8(file.native())) continue;
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        ids.push_back(DeviceInode{st.st_dev, st.st_ino});
      }
    }
    return named(ids);
  }

  TempDir dir_;
  std::map<DeviceInode, std::string> names_;
};

TEST_F(WalkParityTest, BuildAndShortenReachTheSameFiles) {
  struct Case {
    std::string name;
    std::vector<std::string> inputs;
    std::vector<std::string> files;  // the files both reach, in walk order
  };
  const std::vector<std::string> all_of_src = {"src/B.html", "src/a.html", "src/bad\xFE/e.html", "src/bad\xFF.html",
                                               "lib/d.html", "src/sub/c.jsx"};
  std::vector<Case> cases = {
      {"a directory with links, a cycle and bad names", {"src"}, all_of_src},
      {"a cycle entered from below", {"src/sub"}, {"src/sub/c.jsx", "src/B.html", "src/a.html", "src/bad\xFE/e.html",
                                                   "src/bad\xFF.html", "lib/d.html"}},
      {"a file with a NUL byte", {nul("src/a.html", "junk"), "other.html"}, {"other.html"}},
      {"a directory with a NUL byte", {nul("src", ""), nul("src", "/a.html")}, {}},
      {"links to nothing, to themselves and a FIFO", {"src/dangling.html", "src/sub/self", "src/pipe", "missing"}, {}},
      {"a file under two names", {"src/link.html", "src/a.html"}, {"src/a.html"}},
      {"overlapping inputs", {"src/lib", "lib", "src", "src"}, {"lib/d.html", "src/B.html", "src/a.html",
                                                                "src/bad\xFE/e.html", "src/bad\xFF.html", "src/sub/c.jsx"}},
      {"a name that is not UTF-8", {"src/bad\xFF.html"}, {"src/bad\xFF.html"}},
      // Listings leave the engine's temporaries out; one named as an input is read.
      {"a temporary of the engine", {"src/.qv-0123456789"}, {"src/.qv-0123456789"}},
  };
  // What `src/**` expands to, as the configuration expands input patterns (which drops the
  // matches that are not UTF-8): the directories below src, src itself through src/sub/up.
  auto globbed = glob_paths(root(), "src/**");
  ASSERT_TRUE(globbed.has_value());
  std::erase_if(*globbed, [](const std::string& match) { return !is_valid_utf8(match); });
  cases.push_back({"a globbed tree", *globbed, {"lib/d.html", "src/sub/c.jsx", "src/B.html", "src/a.html",
                                                "src/bad\xFE/e.html", "src/bad\xFF.html"}});

  const ParserFs parser_fs{root(), Parser::create(), 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DeviceInode> project_read;
    ASSERT_TRUE(collect_project_classes(parser_fs, c.inputs, &project_read).has_value());
    const std::vector<std::string> shortened = shorten_files(c.inputs, false);
    EXPECT_EQ(named(project_read), shortened);
    EXPECT_EQ(shortened, c.files);

    // The per-file walk names the paths it lists by their lossy UTF-8 text, so a name that is
    // not UTF-8 names nothing there and is reported instead of read.
    std::vector<DeviceInode> per_file_read;
    ASSERT_TRUE(collect_classes_per_file(parser_fs, c.inputs, root() / "out", &per_file_read).has_value());
    EXPECT_EQ(named(per_file_read), shorten_files(c.inputs, true));
  }
}

}  // namespace
}  // namespace quorvane
