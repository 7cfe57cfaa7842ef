// The check before a build writes anything: no output path may be a file that the build also
// uses (the configuration, the lock file, another engine file, an input file, a critical page).
#pragma once

#include <filesystem>
#include <span>

#include "core/config/config_fs.hpp"
#include "core/engine_error.hpp"
#include "core/output_css.hpp"
#include "core/parser/parser_fs.hpp"

namespace quorvane {

// Fails with InvalidInput "Output path {} is also {}" (the output path as the build formed
// it, then the other role) for the first output, project outputs first, that is one of the
// engine's own files or a critical page of the configuration (by path, links resolved), or
// the same file as one of `inputs_read` (as the walk found them), unless the lock file (when the lock is on) lists that
// output as written by an earlier build. Relative paths are joined to the working directory.
Status check_output_clashes(const std::filesystem::path& working_dir, const ConfigFs& config,
                            std::span<const OutputCss> project_outputs, std::span<const OutputCss> shared_outputs,
                            std::span<const InputFileId> inputs_read);

}  // namespace quorvane
