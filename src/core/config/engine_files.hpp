// The engine's own files in a working directory (configuration, lock file, external scroll and
// variable files, custom animations, .browserslistrc), recognised by path, for guards on writes and deletions.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvane {

// A path with symbolic links resolved as far as it exists, made lexically normal; the form in
// which guards compare paths.
std::filesystem::path comparable_path(const std::filesystem::path& path);

// True when `path` lies strictly below `dir`; both are taken as comparable paths.
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& dir);

// The places of the engine's own files in one working directory, resolved once.
class EngineFiles {
 public:
  explicit EngineFiles(const std::filesystem::path& working_dir);

  // What the comparable path is among the engine's own files ("the configuration file",
  // "the lock file", "an external scroll file", "an external variable file", "a custom
  // animation file", "the .browserslistrc file"), or none.
  std::optional<std::string_view> role_of(const std::filesystem::path& path) const;

 private:
  std::filesystem::path config_file_;
  std::filesystem::path lock_file_;
  std::filesystem::path browserslistrc_;
  std::filesystem::path config_dir_;
  std::filesystem::path animations_dir_;
};

}  // namespace quorvane
