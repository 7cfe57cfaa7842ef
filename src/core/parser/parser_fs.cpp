// Walks of project input paths. Kinds are taken from stat (links followed); each directory on
// the current walk path is remembered by device and inode, so a link back to an ancestor is
// reported as an invalid path instead of being walked again and again.
#include "core/parser/parser_fs.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "platform/files.hpp"

namespace quorvane {
namespace fs = std::filesystem;
namespace {

struct DirId {
  dev_t device;
  ino_t inode;
  bool operator==(const DirId&) const = default;
};

// The directories being walked, outermost first.
using WalkPath = std::vector<DirId>;

enum class PathKind { File, Directory, Other };

struct PathInfo {
  PathKind kind = PathKind::Other;
  DirId id{};
};

PathInfo examine(const fs::path& path) {
  // A path with a NUL byte names no file: the system call would see only the part before it.
  if (path.native().find('\0') != std::string::npos) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISREG(st.st_mode)) return {PathKind::File, {st.st_dev, st.st_ino}};
  if (S_ISDIR(st.st_mode)) return {PathKind::Directory, {st.st_dev, st.st_ino}};
  return {};
}

void report_invalid_path(const fs::path& path) {
  add_message(fmt::format("Invalid path: {}", path_to_lossy_utf8(path)));
}

// Path components with empty (trailing separator) and interior "." elements left out.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (part.empty() || (part == "." && !parts.empty())) continue;
    parts.push_back(part);
  }
  return parts;
}

// The entry relative to the base when the base's components lead it, else the entry itself.
fs::path relative_to_if_under(const fs::path& entry, const fs::path& base) {
  const std::vector<fs::path> entry_parts = components(entry);
  const std::vector<fs::path> base_parts = components(base);
  if (base_parts.size() > entry_parts.size() ||
      !std::equal(base_parts.begin(), base_parts.end(), entry_parts.begin(),
                  [](const fs::path& a, const fs::path& b) { return a.native() == b.native(); })) {
    return entry;
  }
  fs::path rest;
  for (std::size_t i = base_parts.size(); i < entry_parts.size(); ++i) rest /= entry_parts[i];
  return rest;
}

// The final name of a path with its extension replaced by "css", or none when the path ends in
// no name (a root, "." or ".."). A name whose only dot is its first byte has no extension.
std::optional<std::string> css_file_name(const fs::path& path) {
  const std::vector<fs::path> parts = components(path);
  if (parts.empty()) return std::nullopt;
  const fs::path& last = parts.back();
  if (last == "." || last == ".." || last.has_root_directory() || last.has_root_name()) return std::nullopt;
  std::string name = last.native();
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  name += ".css";
  return name;
}

Status per_file(const ParserFs& parser_fs, const std::vector<std::string>& inputs, const fs::path& output_dir,
                WalkPath& walk, std::vector<FileClasses>& items, std::vector<fs::path>* files_read) {
  for (const std::string& input : inputs) {
    const fs::path full = parser_fs.current_dir / fs::path(input);
    const PathInfo info = examine(full);
    if (info.kind == PathKind::File) {
      const std::optional<std::string> name = css_file_name(full);
      if (!name) return fail(EngineError::invalid_path(path_to_lossy_utf8(full)));
      auto text = read_file_utf8(full);
      if (!text) return fail(std::move(text.error()));
      if (files_read) files_read->push_back(full);
      items.push_back(FileClasses{output_dir / *name, collect_classes_of_text(parser_fs.parser, *text)});
    } else if (info.kind == PathKind::Directory && std::ranges::find(walk, info.id) == walk.end()) {
      auto entries = sorted_dir_entries(full);
      if (!entries) return fail(std::move(entries.error()));
      std::vector<std::string> texts;
      texts.reserve(entries->size());
      for (const fs::path& entry : *entries) {
        texts.push_back(path_to_lossy_utf8(relative_to_if_under(entry, parser_fs.current_dir)));
      }
      walk.push_back(info.id);
      Status walked = per_file(parser_fs, texts, output_dir, walk, items, files_read);
      walk.pop_back();
      if (!walked) return walked;
    } else {
      report_invalid_path(full);
    }
  }
  return {};
}

Status into(const ParserFs& parser_fs, const fs::path& path, std::vector<std::string>& tokens,
            std::unordered_set<std::string>& seen, WalkPath& walk, std::vector<fs::path>* files_read) {
  const PathInfo info = examine(path);
  if (info.kind == PathKind::File) {
    auto text = read_file_utf8(path);
    if (!text) return fail(std::move(text.error()));
    if (files_read) files_read->push_back(path);
    collect_classes(parser_fs.parser, *text, tokens, seen);
    return {};
  }
  if (info.kind == PathKind::Directory && std::ranges::find(walk, info.id) == walk.end()) {
    auto entries = sorted_dir_entries(path);
    if (!entries) return fail(std::move(entries.error()));
    walk.push_back(info.id);
    for (const fs::path& entry : *entries) {
      if (Status walked = into(parser_fs, entry, tokens, seen, walk, files_read); !walked) {
        walk.pop_back();
        return walked;
      }
    }
    walk.pop_back();
    return {};
  }
  report_invalid_path(path);
  return {};
}

}  // namespace

Result<std::vector<FileClasses>> collect_classes_per_file(const ParserFs& parser_fs,
                                                          const std::vector<std::string>& inputs,
                                                          const fs::path& output_dir,
                                                          std::vector<fs::path>* files_read) {
  std::vector<FileClasses> items;
  WalkPath walk;
  if (Status walked = per_file(parser_fs, inputs, output_dir, walk, items, files_read); !walked) {
    return fail(walked.error());
  }
  return items;
}

Status collect_classes_into(const ParserFs& parser_fs, const fs::path& path, std::vector<std::string>& tokens,
                            std::unordered_set<std::string>& seen, std::vector<fs::path>* files_read) {
  WalkPath walk;
  return into(parser_fs, path, tokens, seen, walk, files_read);
}

Result<std::vector<fs::path>> sorted_dir_entries(const fs::path& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return fail(io_error_from(ec));
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (!is_engine_temporary_name(it->path().filename().native())) entries.push_back(it->path());
  }
  if (ec) return fail(io_error_from(ec));
  std::stable_sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });
  return entries;
}

}  // namespace quorvane
