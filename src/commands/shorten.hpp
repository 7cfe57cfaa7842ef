// The "shorten" mode: rewrites the projects' source files so that spells name their
// property by its short alias, and reports what it changed in one notice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_error.hpp"

namespace quorvane {

struct ShortenStats {
  std::uint64_t files_changed = 0;
  std::uint64_t spells_shortened = 0;
  std::int64_t bytes_saved = 0;
};

// Rewrites every project's source files under the working directory.
Status shorten(const std::filesystem::path& working_dir);

// Appends every regular file below the path: depth first, each directory's entries sorted by name
// bytes, links followed but never round an ancestor; a path with a NUL byte names nothing.
Status collect_files_recursive(const std::filesystem::path& path, std::vector<std::filesystem::path>& files);

// "0 B", "1.50 KB", "-2.00 KB": two decimals, exact halves to the even hundredth.
std::string format_byte_size(std::int64_t bytes);

}  // namespace quorvane
