// The walk follows the build's: inputs in order, directories by sorted entry names, links
// followed, a directory already on the walk path not entered again.
#include "core/css_builder/token_origin.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/parser/parser_base.hpp"
#include "platform/dir_walk.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

std::string display_path(const fs::path& path, const fs::path& current_dir) {
  const fs::path relative = path.lexically_relative(current_dir);
  if (!relative.empty() && *relative.begin() != "..") return path_to_lossy_utf8(relative);
  return path_to_lossy_utf8(path);
}

// The search stops at the first file that holds the token; what cannot be read or walked is
// passed over.
struct TokenSearch {
  const ParserFs& parser_fs;
  std::string_view token;
  std::optional<std::string> found;

  bool file(std::string path, const PathInfo&) {
    auto text = read_file_utf8(fs::path(path));
    if (!text) return true;
    const std::vector<std::string> tokens = collect_classes_of_text(parser_fs.parser, *text);
    if (std::ranges::find(tokens, token) == tokens.end()) return true;
    found = display_path(fs::path(path), parser_fs.current_dir);
    return false;
  }
  bool invalid(const std::string&) const { return true; }
  bool enter_directory(const DeviceInode&) const { return true; }
  void left_directory(const DeviceInode&) const {}
  bool unlisted(const std::string&, IoError) const { return true; }
  std::string entry_path(const std::string& dir, const std::string& name) const { return join_path(dir, name); }
};

}  // namespace

std::optional<std::string> first_file_with_token(const ParserFs& parser_fs, const std::vector<std::string>& inputs,
                                                 std::string_view token) {
  TokenSearch search{parser_fs, token, std::nullopt};
  for (const std::string& input : inputs) {
    walk_tree((parser_fs.current_dir / fs::path(input)).native(), search);
    if (search.found) return search.found;
  }
  return std::nullopt;
}

std::string token_origin_suffix(std::string_view token, const std::optional<std::string>& file) {
  if (!file) return fmt::format(" (class token '{}')", token);
  return fmt::format(" (class token '{}' in {})", token, *file);
}

}  // namespace quorvane
