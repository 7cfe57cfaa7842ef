// Recognising the engine's own files by their place in the working directory's layout.
#include "core/config/engine_files.hpp"

#include <algorithm>
#include <string>

#include "core/config/config_paths.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

// The length test stops the prefix and suffix from sharing characters: "quorvane.scrolls.json" has
// 21 characters, "quorvane." and ".scrolls.json" need 22, so it is refused although both ends
// match.
bool has_shape(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

}  // namespace

fs::path comparable_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  // When links cannot be resolved, the path is only tidied as text, so callers get a usable path
  // and no exception.
  if (ec) return path.lexically_normal();
  return resolved.lexically_normal();
}

bool lies_under(const fs::path& path, const fs::path& dir) {
  // Compares whole path elements, not characters, so "/a/bc" does not count as below "/a/b".
  auto [dir_end, path_rest] = std::mismatch(dir.begin(), dir.end(), path.begin(), path.end());
  // A trailing separator of the directory shows up as an empty last element.
  if (dir_end != dir.end() && dir_end->empty() && std::next(dir_end) == dir.end()) dir_end = dir.end();
  // An equal path, or one that adds only a trailing separator, is not below the directory.
  return dir_end == dir.end() && path_rest != path.end() && !path_rest->empty();
}

EngineFiles::EngineFiles(const fs::path& working_dir) {
  const fs::path base = working_dir / BASE_DIR_NAME;
  config_dir_ = comparable_path(base / CONFIG_DIR_NAME);
  // Resolved in full by itself, so a configuration file that is a link is known by its target.
  config_file_ = comparable_path(base / CONFIG_DIR_NAME / CONFIG_FILE_NAME);
  lock_file_ = comparable_path(base / LOCK_FILE_NAME);
  animations_dir_ = comparable_path(base / ANIMATIONS_DIR_NAME);
  browserslistrc_ = comparable_path(working_dir / ".browserslistrc");
}

std::optional<std::string_view> EngineFiles::role_of(const fs::path& path) const {
  if (path == config_file_) return "the configuration file";
  if (path == lock_file_) return "the lock file";
  if (path == browserslistrc_) return "the .browserslistrc file";
  const fs::path parent = path.parent_path();
  const std::string name = path.filename().string();
  // Only direct children of the directory match; a file in a subdirectory has no role.
  if (parent == config_dir_) {
    if (has_shape(name, "quorvane.", ".scrolls.json")) return "an external scroll file";
    if (has_shape(name, "quorvane.", ".variables.json")) return "an external variable file";
  }
  if (parent == animations_dir_) return "a custom animation file";
  return std::nullopt;
}

}  // namespace quorvane
