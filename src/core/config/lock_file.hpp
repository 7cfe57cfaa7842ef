// The lock file `quorvane/quorvane.lock.json`: the outputs of the last build that kept it,
// and the deletion of earlier outputs that the current build no longer produces.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_fs.hpp"
#include "core/engine_error.hpp"
#include "core/output_css.hpp"

namespace quorvane {

struct QuorvaneLock {
  std::vector<std::string> paths;
};

// Reads a lock file's text (object form or a one-element array).
std::expected<QuorvaneLock, JsonError> read_lock_json(std::string_view text);

// The directories in which a stale output may be deleted: every project's output directory
// (`outputDirPath`, else `quorvane/dist`) and the directory of its `singleOutputFileName`, and
// the directory of every non-empty shared `outputPath`, all joined to the working directory.
std::vector<std::filesystem::path> lock_output_dirs(const std::filesystem::path& working_dir,
                                                    const ConfigFs& config);

// Deletes the outputs listed in the lock file that no output of this build has, then writes
// the lock file with this build's output paths. A listed path is deleted only when it is a
// regular file named "*.css" directly in one of `lock_output_dirs`, not written by this build
// (whatever path text reached it), not one of a project's input paths or below one, and not a
// critical page or one of the engine's own files. Other paths are left alone with a warning on
// standard error, as are listed paths that no longer exist.
Status update_lock_file(const std::filesystem::path& working_dir, std::span<const OutputCss> outputs,
                        const ConfigFs& config);

}  // namespace quorvane
