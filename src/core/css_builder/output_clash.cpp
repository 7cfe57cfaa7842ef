// Output paths against every other role a path plays in one build. Engine files and critical
// pages are compared by path with links resolved; input files, which can be many, by the
// device and inode of the file, one stat each, and only when an output already exists.
#include "core/css_builder/output_clash.hpp"

#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/config/engine_files.hpp"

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

Status clash(const OutputCss& output, std::string_view role) {
  return fail(EngineError::invalid_input(fmt::format("Output path {} is also {}", output.path, role)));
}

}  // namespace

Status check_output_clashes(const fs::path& working_dir, const ConfigFs& config,
                            std::span<const OutputCss> project_outputs, std::span<const OutputCss> shared_outputs,
                            std::span<const fs::path> inputs_read) {
  std::vector<const OutputCss*> outputs;
  for (const auto list : {project_outputs, shared_outputs}) {
    for (const OutputCss& output : list) outputs.push_back(&output);
  }

  const EngineFiles engine_files(working_dir);
  std::set<fs::path> pages;
  if (config.critical) {
    for (const ConfigFsCritical& section : *config.critical) {
      for (const std::string& page : section.file_to_inline_paths) pages.insert(comparable_path(working_dir / page));
    }
  }
  std::vector<std::pair<FileId, const OutputCss*>> existing;
  for (const OutputCss* output : outputs) {
    const fs::path full = working_dir / fs::path(output->path);
    const fs::path path = comparable_path(full);
    if (auto role = engine_files.role_of(path)) return clash(*output, *role);
    if (pages.contains(path)) return clash(*output, "a critical page");
    if (auto id = file_id(full)) existing.emplace_back(*id, output);
  }
  if (existing.empty()) return {};

  // The first output, in output order, that is a file the build read.
  std::set<FileId> read;
  for (const fs::path& input : inputs_read) {
    if (auto id = file_id(working_dir / input)) read.insert(*id);
  }
  for (const auto& [id, output] : existing) {
    if (read.contains(id)) return clash(*output, "an input file");
  }
  return {};
}

}  // namespace quorvane
