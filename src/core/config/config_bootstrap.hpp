// The one entry through which a run gets its configuration: the loaded configuration file,
// or the default configuration, written first when the project has no configuration file.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/config/config_fs.hpp"
#include "core/engine_error.hpp"

namespace quorvane {

inline constexpr std::string_view DEFAULT_PROJECT_NAME = "main";

// The default configuration as it is held in memory: one project "main" without inputs.
ConfigFs default_config_fs();

// Loads the configuration; with mode "init" an existing one adds a notice. A configuration
// file that does not parse fails with InvalidInput; a missing one is created with the
// default configuration, which is returned. An existing file is never replaced.
Result<ConfigFs> get_or_create_config(const std::filesystem::path& working_dir, std::string_view mode);

}  // namespace quorvane
