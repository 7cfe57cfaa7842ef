// The working directory's layout: the `quorvane` base directory, its `config`
// directory and the configuration file's path, created on first need.
#pragma once

#include <filesystem>

#include "core/engine_error.hpp"

namespace quorvane {

// <cwd>/quorvane, created with its config directory (and a notice) when missing.
Result<std::filesystem::path> config_base_dir(const std::filesystem::path& working_dir);

// <cwd>/quorvane/config/quorvane.config.json; the file itself is not tested.
Result<std::filesystem::path> config_file_path(const std::filesystem::path& working_dir);

}  // namespace quorvane
