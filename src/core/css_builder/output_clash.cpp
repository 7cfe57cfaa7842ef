// Output paths against every other role a path plays in one build. Engine files and critical
// pages are compared by path with links resolved; input files, which can be many, by the
// device and inode that the walk found for each, and only when an output already exists.
#include "core/css_builder/output_clash.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/config/config_paths.hpp"
#include "core/config/engine_files.hpp"
#include "core/config/lock_file.hpp"
#include "platform/files.hpp"
#include "platform/thread_pool.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> file_id(const fs::path& path) {
  // A text with a NUL byte names no file; the system call would see only the part before it.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The outputs that the lock file records as written by an earlier build, as comparable paths.
// An input file among them is a sheet this engine made, read back by inputs such as "**/*";
// rebuilding it replaces nothing the user wrote. An absent or unreadable lock file records
// nothing here: the lock update reports its own errors later.
std::set<fs::path> earlier_outputs(const fs::path& working_dir, const ConfigFs& config) {
  std::set<fs::path> out;
  if (!config.lock.value_or(false)) return out;
  auto text = read_file_utf8(working_dir / BASE_DIR_NAME / LOCK_FILE_NAME);
  if (!text) return out;
  auto lock = read_lock_json(*text);
  if (!lock) return out;
  for (const std::string& listed : lock->paths) out.insert(comparable_path(working_dir / fs::path(listed)));
  return out;
}

// comparable_path of every output, and the file each names when it exists. Resolving a path
// takes a system call per part of it, so a sheet named plainly inside a directory is resolved
// as its directory (once per directory) and its own name, when the name is no link: the same
// path comparable_path gives. Anything else goes through comparable_path itself.
class OutputResolver {
 public:
  struct Resolved {
    fs::path path;
    std::optional<FileId> id;
  };

  // Called in order from one thread, before resolve: notes the directory of a plain name.
  void note(const fs::path& full) {
    if (!plain_name(full)) return;
    std::string parent = full.parent_path().native();  // a copy: parent_path() gives a temporary
    if (parents_.contains(parent)) return;
    std::error_code ec;
    fs::path dir = fs::canonical(parent, ec);
    parents_.emplace(std::move(parent), ec ? std::nullopt : std::optional<fs::path>(dir.lexically_normal()));
  }

  // Safe on several threads at once once every output is noted.
  Resolved resolve(const fs::path& full) const {
    if (plain_name(full) && full.native().find('\0') == std::string::npos) {
      const auto dir = parents_.find(full.parent_path().native());
      struct stat st {};
      const bool exists = ::lstat(full.c_str(), &st) == 0;
      if (dir != parents_.end() && dir->second && (exists ? !S_ISLNK(st.st_mode) : errno == ENOENT)) {
        std::optional<FileId> id;
        if (exists) id = FileId{st.st_dev, st.st_ino};
        return Resolved{(*dir->second / full.filename()).lexically_normal(), id};
      }
    }
    return Resolved{comparable_path(full), file_id(full)};
  }

 private:
  static bool plain_name(const fs::path& full) {
    const fs::path name = full.filename();
    return full.is_absolute() && !name.empty() && name != "." && name != ".." && full.has_parent_path();
  }

  std::unordered_map<std::string, std::optional<fs::path>> parents_;
};

Status clash(const OutputCss& output, std::string_view role) {
  return fail(EngineError::invalid_input(fmt::format("Output path {} is also {}", output.path, role)));
}

}  // namespace

Status check_output_clashes(const fs::path& working_dir, const ConfigFs& config,
                            std::span<const OutputCss> project_outputs, std::span<const OutputCss> shared_outputs,
                            std::span<const InputFileId> inputs_read) {
  const EngineFiles engine_files(working_dir);
  std::set<fs::path> pages;
  if (config.critical) {
    for (const ConfigFsCritical& section : *config.critical) {
      for (const std::string& page : section.file_to_inline_paths) pages.insert(comparable_path(working_dir / page));
    }
  }
  struct Resolved {
    const OutputCss* output = nullptr;
    fs::path path;
    std::optional<FileId> id;
  };
  // Many outputs are resolved on a pool.
  const std::size_t total = project_outputs.size() + shared_outputs.size();
  const auto output_at = [&](std::size_t i) -> const OutputCss& {
    return i < project_outputs.size() ? project_outputs[i] : shared_outputs[i - project_outputs.size()];
  };
  OutputResolver resolver;
  for (std::size_t i = 0; i < total; ++i) resolver.note(working_dir / fs::path(output_at(i).path));
  std::vector<Resolved> resolved(total);
  const auto resolve = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      auto [path, id] = resolver.resolve(working_dir / fs::path(output_at(i).path));
      resolved[i] = Resolved{&output_at(i), std::move(path), id};
    }
  };
  constexpr std::size_t MIN_POOLED = 256;
  constexpr std::size_t BATCH = 64;
  const std::size_t threads = std::min<std::size_t>(available_cpu_count(), 8);
  if (total >= MIN_POOLED && threads > 1) {
    ThreadPool pool(threads);  // its destructor waits for every batch
    for (std::size_t from = 0; from < total; from += BATCH) {
      pool.submit([&resolve, from, to = std::min(total, from + BATCH)] { resolve(from, to); });
    }
  } else {
    resolve(0, total);
  }
  const bool any_existing = std::ranges::any_of(resolved, [](const Resolved& item) { return item.id.has_value(); });
  // Only an output that exists already can be a file the build read.
  std::vector<InputFileId> read;
  std::set<fs::path> earlier;
  if (any_existing) {
    earlier = earlier_outputs(working_dir, config);
    read.assign(inputs_read.begin(), inputs_read.end());
    std::sort(read.begin(), read.end());
  }
  const auto was_read = [&](const FileId& id) {
    return std::binary_search(read.begin(), read.end(), InputFileId{id.first, id.second});
  };
  for (const Resolved& item : resolved) {
    if (auto role = engine_files.role_of(item.path)) return clash(*item.output, *role);
    if (pages.contains(item.path)) return clash(*item.output, "a critical page");
    if (item.id && was_read(*item.id) && !earlier.contains(item.path)) return clash(*item.output, "an input file");
  }
  return {};
}

}  // namespace quorvane
