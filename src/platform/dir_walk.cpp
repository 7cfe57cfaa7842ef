// Directory walks: stat for kinds (links followed), readdir for listings, names sorted once.
#include "platform/dir_walk.hpp"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/files.hpp"

namespace quorvane {

bool names_no_file(std::string_view path) { return path.find('\0') != std::string_view::npos; }

PathInfo examine_path(const std::string& path) {
  if (names_no_file(path)) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISREG(st.st_mode)) return {PathKind::File, {st.st_dev, st.st_ino}};
  if (S_ISDIR(st.st_mode)) return {PathKind::Directory, {st.st_dev, st.st_ino}};
  return {};
}

IoResult<std::vector<DirEntry>> sorted_directory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return io_failure(errno);
  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call because the work on the previous entry may have left a value there.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      // Saved first, since closedir may overwrite errno.
      const int code = errno;
      ::closedir(dir);
      if (code != 0) return io_failure(code);
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || is_engine_temporary_name(name)) continue;
    // d_type describes a link itself, not its target, and some file systems report DT_UNKNOWN, so
    // both count as possible directories.
    const bool maybe_dir = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
    entries.push_back(DirEntry{std::string(name), maybe_dir});
  }
  // Names within one directory are distinct, so no two compare equal.
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// "a" and "b" give "a/b", "a/" and "b" also give "a/b", and an empty path gives "b".
std::string join_path(std::string_view path, std::string_view name) {
  std::string out;
  out.reserve(path.size() + 1 + name.size());
  out = path;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace quorvane
