#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The project headers a source file includes: the names between the quotes of its
// `#include "..."` lines.
std::vector<std::string> project_includes(const fs::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("#include \"")) continue;
    const std::size_t end = line.find('"', 10);
    if (end != std::string::npos) names.push_back(line.substr(10, end - 10));
  }
  return names;
}

// Lower layers include nothing of the layers above them: a file under `dir` (below src/)
// includes only headers whose names start with one of `allowed` (when given), and none whose
// names start with one of `forbidden`.
TEST(LayersTest, IncludesPointOneWay) {
  struct Case {
    std::string dir;
    std::vector<std::string> allowed;    // empty: anything but the forbidden ones
    std::vector<std::string> forbidden;
  };
  const std::vector<Case> cases = {
      {"platform", {"platform/"}, {}},
      {"animations", {}, {"core/config/"}},
      // The configuration and the lock file sit below the stages that read them.
      {"core/config", {}, {"core/css_builder/", "core/css_generator/", "core/parser/", "commands/", "driver/"}},
      {"core/css_generator", {}, {"core/css_builder/", "commands/", "driver/"}},
      // The critical-block pattern is the tests' oracle; the engine finds blocks without it.
      {"", {}, {"core/css_builder/critical_block_pattern.hpp"}},
      // So are the extraction patterns; the engine's scanners find the same values without them.
      {"", {}, {"core/parser/extraction_patterns.hpp"}},
  };
  const fs::path src = fs::path(QUORVANE_SOURCE_DIR) / "src";
  for (const auto& c : cases) {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src / c.dir)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".hpp" && extension != ".cpp") continue;
      ++files;
      for (const std::string& name : project_includes(entry.path())) {
        SCOPED_TRACE(entry.path().lexically_relative(src).string() + " includes " + name);
        const auto starts = [&](const std::string& prefix) { return name.starts_with(prefix); };
        if (!c.allowed.empty()) {
          EXPECT_TRUE(std::any_of(c.allowed.begin(), c.allowed.end(), starts));
        }
        EXPECT_TRUE(std::none_of(c.forbidden.begin(), c.forbidden.end(), starts));
      }
    }
    EXPECT_GT(files, 0u) << c.dir;
  }
}

}  // namespace
}  // namespace quorvane
