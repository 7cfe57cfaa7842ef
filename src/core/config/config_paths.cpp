// Locating the working directory's `quorvane` layout and creating its configuration
// directories one level at a time on first need.
#include "core/config/config_paths.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "buffer/message_buffer.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

// Creates one directory (never its parents) with 0o777 less the umask.
Status make_dir(const fs::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return fail(EngineError::io_errno(errno));
  return {};
}

}  // namespace

Result<fs::path> config_base_dir(const fs::path& working_dir) {
  fs::path base = working_dir / BASE_DIR_NAME;
  if (path_exists(base)) return base;
  if (auto made = make_dir(base); !made) return fail(made.error());
  const fs::path config = base / CONFIG_DIR_NAME;
  if (!path_exists(config)) {
    if (auto made = make_dir(config); !made) return fail(made.error());
  }
  add_message("Configuration and directories created successfully at `./quorvane`.");
  return base;
}

Result<fs::path> config_file_path(const fs::path& working_dir) {
  auto base = config_base_dir(working_dir);
  if (!base) return fail(base.error());
  const fs::path config = *base / CONFIG_DIR_NAME;
  if (!path_exists(config)) {
    if (auto made = make_dir(config); !made) return fail(made.error());
  }
  return config / CONFIG_FILE_NAME;
}

}  // namespace quorvane
