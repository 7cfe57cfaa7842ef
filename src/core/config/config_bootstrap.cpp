// Bootstrap of the configuration: load, or write the default configuration when the file is
// missing. The file is created only where nothing exists, so a user's file is never replaced.
#include "core/config/config_bootstrap.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/config/config_json.hpp"
#include "core/config/config_paths.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace {

// The outcome of a load that did not fail for want of a configuration file, or nothing when
// the file is missing.
std::optional<Result<ConfigFs>> settle_load(Result<ConfigFs> loaded, const std::filesystem::path& working_dir,
                                            std::string_view mode) {
  if (loaded) {
    if (mode == "init") {
      add_message(fmt::format("Configuration file already exists at {}.", path_to_lossy_utf8(working_dir)));
    }
    return loaded;
  }
  if (loaded.error().kind() == ErrorKind::Serialization) {
    return fail(EngineError::invalid_input("Failed to parse config. " + loaded.error().message()));
  }
  const auto file = config_file_path(working_dir);
  if (!file) return fail(file.error());
  if (path_exists(*file)) return loaded;
  return std::nullopt;
}

}  // namespace

ConfigFs default_config_fs() {
  ConfigFs config;
  config.projects.push_back(ConfigFsProject{
      .project_name = std::string(DEFAULT_PROJECT_NAME),
      .input_paths = {},
      .output_dir_path = std::nullopt,
      .single_output_file_name = std::nullopt,
  });
  return config;
}

Result<ConfigFs> get_or_create_config(const std::filesystem::path& working_dir, std::string_view mode) {
  if (auto settled = settle_load(load_config(working_dir), working_dir, mode)) {
    return std::move(*settled);
  }

  const auto file = config_file_path(working_dir);
  if (!file) return fail(file.error());
  const auto written = write_file_atomic(*file, default_config_json(), WriteMode::CreateNew);
  if (written) return default_config_fs();

  // A configuration file that appeared since the test is someone else's: it is loaded, not replaced.
  if (written.error().os_error != EEXIST) return fail(written.error());
  if (auto settled = settle_load(load_config(working_dir), working_dir, mode)) {
    return std::move(*settled);
  }
  return fail(written.error());
}

}  // namespace quorvane
