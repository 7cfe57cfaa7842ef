// The walk follows the build's: inputs in order, directories by sorted entry names, links
// followed, a directory already on the walk path not entered again.
#include "core/css_builder/token_origin.hpp"

#include <algorithm>
#include <sys/stat.h>

#include <fmt/format.h>

#include "core/parser/parser_base.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

// The directories on the search's path, told apart as the walks tell files apart.
using DirId = InputFileId;

std::string display_path(const fs::path& path, const fs::path& current_dir) {
  const fs::path relative = path.lexically_relative(current_dir);
  if (!relative.empty() && *relative.begin() != "..") return path_to_lossy_utf8(relative);
  return path_to_lossy_utf8(path);
}

std::optional<std::string> search(const ParserFs& parser_fs, const fs::path& path, std::string_view token,
                                  std::vector<DirId>& walk) {
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) {
    auto text = read_file_utf8(path);
    if (!text) return std::nullopt;
    const std::vector<std::string> tokens = collect_classes_of_text(parser_fs.parser, *text);
    if (std::ranges::find(tokens, token) == tokens.end()) return std::nullopt;
    return display_path(path, parser_fs.current_dir);
  }
  if (!S_ISDIR(st.st_mode)) return std::nullopt;
  const DirId id{st.st_dev, st.st_ino};
  if (std::ranges::find(walk, id) != walk.end()) return std::nullopt;
  auto entries = sorted_dir_entries(path);
  if (!entries) return std::nullopt;
  walk.push_back(id);
  for (const fs::path& entry : *entries) {
    if (auto found = search(parser_fs, entry, token, walk)) {
      walk.pop_back();
      return found;
    }
  }
  walk.pop_back();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> first_file_with_token(const ParserFs& parser_fs, const std::vector<std::string>& inputs,
                                                 std::string_view token) {
  for (const std::string& input : inputs) {
    std::vector<DirId> walk;
    if (auto found = search(parser_fs, parser_fs.current_dir / fs::path(input), token, walk)) return found;
  }
  return std::nullopt;
}

std::string token_origin_suffix(std::string_view token, const std::optional<std::string>& file) {
  if (!file) return fmt::format(" (class token '{}')", token);
  return fmt::format(" (class token '{}' in {})", token, *file);
}

}  // namespace quorvane
