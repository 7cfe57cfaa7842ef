// The working directory's layout: the `quorvane` base directory, its `config`
// directory and the configuration file's path, created on first need.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/engine_error.hpp"

namespace quorvane {

// Names of the layout under the working directory.
inline constexpr std::string_view BASE_DIR_NAME = "quorvane";
inline constexpr std::string_view CONFIG_DIR_NAME = "config";
inline constexpr std::string_view CONFIG_FILE_NAME = "quorvane.config.json";
inline constexpr std::string_view ANIMATIONS_DIR_NAME = "animations";
inline constexpr std::string_view LOCK_FILE_NAME = "quorvane.lock.json";
// Output directory of a project without `outputDirPath`, relative to the working directory.
inline constexpr std::string_view DEFAULT_OUTPUT_DIR = "quorvane/dist";

// <cwd>/quorvane, created with its config directory (and a notice) when missing.
Result<std::filesystem::path> config_base_dir(const std::filesystem::path& working_dir);

// <cwd>/quorvane/config/quorvane.config.json; the file itself is not tested.
Result<std::filesystem::path> config_file_path(const std::filesystem::path& working_dir);

}  // namespace quorvane
