// Reading and rewriting the lock file, and deleting stale outputs with the checks that keep
// this build's files, the project's sources and the engine's own files safe.
#include "core/config/lock_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/config/config_paths.hpp"
#include "core/config/engine_files.hpp"
#include "platform/files.hpp"
#include "platform/json/json_record.hpp"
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

void warn(std::string_view text) { std::fputs(std::string(text).append("\n").c_str(), stderr); }

bool is_regular_css_entry(const fs::path& path) {
  // A text with a NUL byte names no file; the system call would see only the part before it.
  if (path.native().find('\0') != std::string::npos) return false;
  struct stat st {};
  // The entry itself, not what a link names: outputs are always written as regular files.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && path.extension() == ".css";
}

// What a stale path must not be, and where it must lie, to be deleted.
class StaleOutputGuard {
 public:
  StaleOutputGuard(const fs::path& working_dir, const ConfigFs& config)
      : engine_files_(working_dir) {
    for (const fs::path& dir : lock_output_dirs(working_dir, config)) output_dirs_.insert(comparable_path(dir));
    for (const ConfigFsProject& project : config.projects) {
      for (const std::string& input : project.input_paths) inputs_.push_back(comparable_path(working_dir / input));
    }
    if (config.critical) {
      for (const ConfigFsCritical& section : *config.critical) {
        for (const std::string& page : section.file_to_inline_paths) pages_.insert(comparable_path(working_dir / page));
      }
    }
  }

  // A regular ".css" file directly in an output directory, read by no project and none of
  // the engine's own files or critical pages.
  bool may_delete(const fs::path& full) const {
    if (!is_regular_css_entry(full)) return false;
    const fs::path entry = comparable_path(full);
    if (!output_dirs_.contains(entry.parent_path())) return false;
    const auto is_input = [&](const fs::path& input) { return entry == input || lies_under(entry, input); };
    if (std::any_of(inputs_.begin(), inputs_.end(), is_input)) return false;
    return !pages_.contains(entry) && !engine_files_.role_of(entry);
  }

 private:
  EngineFiles engine_files_;
  std::set<fs::path> output_dirs_;
  std::vector<fs::path> inputs_;
  std::set<fs::path> pages_;
};

}  // namespace

std::expected<QuorvaneLock, JsonError> read_lock_json(std::string_view text) {
  return read_json_record<QuorvaneLock>(text);
}

std::vector<fs::path> lock_output_dirs(const fs::path& working_dir, const ConfigFs& config) {
  std::vector<fs::path> dirs;
  for (const auto& project : config.projects) {
    const fs::path dir = working_dir / fs::path(project.output_dir_path.value_or(std::string(DEFAULT_OUTPUT_DIR)));
    dirs.push_back(dir);
    if (project.single_output_file_name) {
      const fs::path single_dir = (dir / *project.single_output_file_name).parent_path();
      if (single_dir != dir) dirs.push_back(single_dir);
    }
  }
  if (config.shared) {
    for (const auto& shared : *config.shared) {
      if (!shared.output_path.empty()) dirs.push_back((working_dir / shared.output_path).parent_path());
    }
  }
  return dirs;
}

Status update_lock_file(const fs::path& working_dir, std::span<const OutputCss> outputs, const ConfigFs& config) {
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

    // Both built on the first stale path: a build whose outputs did not change resolves nothing.
    std::optional<std::set<fs::path>> written;
    std::optional<StaleOutputGuard> guard;

    for (const auto& old_path : old_paths) {
      if (new_paths.contains(old_path)) continue;
      const fs::path full = working_dir / fs::path(old_path);
      if (!path_exists(full)) {
        warn(fmt::format("Warning: File {} does not exist and cannot be deleted.", old_path));
        continue;
      }
      // Reached through another path text, but written by this build: it is current.
      if (!written) {
        written.emplace();
        for (const auto& output : outputs) written->insert(comparable_path(working_dir / fs::path(output.path)));
      }
      if (written->contains(comparable_path(full))) continue;
      if (!guard) guard.emplace(working_dir, config);
      if (!guard->may_delete(full)) {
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
