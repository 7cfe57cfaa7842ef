// Reading and rewriting the lock file, and deleting stale outputs with the checks that
// keep this build's files and everything outside the project's own directories safe.
#include "core/config/lock_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <unistd.h>

#include <fmt/format.h>

#include "core/config/config_paths.hpp"
#include "core/config/json_record.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace fs = std::filesystem;

template <>
struct JsonRecord<QuorvaneLock> {
  static constexpr std::string_view name = "QuorvaneLock";
  static constexpr auto fields = std::tuple{json_field("paths", &QuorvaneLock::paths)};
};

namespace {

// The absolute path with symbolic links resolved as far as the path exists.
fs::path normalised(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) return path.lexically_normal();
  return resolved;
}

bool is_inside(const fs::path& path, const fs::path& root) {
  const auto [root_end, path_rest] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end() && path_rest != path.end();
}

void warn(std::string_view text) { std::fputs(std::string(text).append("\n").c_str(), stderr); }

// Decides whether the stale path may be deleted: the directory entry and the file it
// finally names must both lie inside one of the roots, and the file must be regular.
bool may_delete(const fs::path& full, const std::vector<fs::path>& roots) {
  std::error_code ec;
  const fs::path target = fs::canonical(full, ec);
  if (ec || !fs::is_regular_file(target, ec)) return false;
  const fs::path entry = normalised(full.parent_path()) / full.filename();
  const auto inside_a_root = [&](const fs::path& p) {
    return std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) { return is_inside(p, root); });
  };
  return inside_a_root(entry) && inside_a_root(target);
}

}  // namespace

std::expected<QuorvaneLock, JsonError> read_lock_json(std::string_view text) {
  return read_json_record<QuorvaneLock>(text);
}

std::vector<fs::path> lock_output_dirs(const fs::path& working_dir, const ConfigFs& config) {
  std::vector<fs::path> dirs;
  for (const auto& project : config.projects) {
    dirs.push_back(working_dir / fs::path(project.output_dir_path.value_or(std::string(DEFAULT_OUTPUT_DIR))));
  }
  if (config.shared) {
    for (const auto& shared : *config.shared) dirs.push_back((working_dir / shared.output_path).parent_path());
  }
  return dirs;
}

Status update_lock_file(const fs::path& working_dir, std::span<const OutputCss> outputs,
                        std::span<const fs::path> output_dirs) {
  QV_PHASE(Lock);
  auto base = config_base_dir(working_dir);
  if (!base) return fail(base.error());
  const fs::path lock_path = *base / LOCK_FILE_NAME;

  std::set<std::string> new_paths;
  for (const auto& output : outputs) new_paths.insert(utf8_lossy(output.path));

  if (path_exists(lock_path)) {
    auto text = read_file_utf8(lock_path);
    if (!text) return fail(text.error());
    auto lock = read_lock_json(*text);
    if (!lock) return fail(EngineError::serialization(std::move(lock.error())));
    const std::set<std::string> old_paths(lock->paths.begin(), lock->paths.end());

    std::set<fs::path> written;
    for (const auto& output : outputs) written.insert(normalised(working_dir / fs::path(output.path)));
    std::vector<fs::path> roots{normalised(working_dir)};
    for (const auto& dir : output_dirs) roots.push_back(normalised(working_dir / dir));

    for (const auto& old_path : old_paths) {
      if (new_paths.contains(old_path)) continue;
      const fs::path full = working_dir / fs::path(old_path);
      if (!path_exists(full)) {
        warn(fmt::format("Warning: File {} does not exist and cannot be deleted.", old_path));
        continue;
      }
      // Reached through another path text, but written by this build: it is current.
      if (written.contains(normalised(full))) continue;
      if (!may_delete(full, roots)) {
        warn(fmt::format(
            "Warning: File {} is not a regular file inside the working directory or an output directory and was not deleted.",
            old_path));
        continue;
      }
      if (::unlink(full.c_str()) != 0) return fail(EngineError::io_errno(errno));
    }
  }

  QuorvaneLock lock{std::vector<std::string>(new_paths.begin(), new_paths.end())};
  return write_file_atomic(lock_path, write_json_record(lock));
}

}  // namespace quorvane
