// The engine's one walk of directory trees: paths examined with links followed (a text holding
// a NUL byte names nothing), listings sorted by name bytes, and the guard against link cycles.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/io_error.hpp"

namespace quorvane {

// A file or directory by device and inode, as stat gives them (links followed).
struct DeviceInode {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const DeviceInode&) const = default;
};

struct DeviceInodeHash {
  std::size_t operator()(const DeviceInode& id) const noexcept {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint64_t>(id.device));
  }
};

enum class PathKind { File, Directory, Other };

// What a path names, links followed.
struct PathInfo {
  PathKind kind = PathKind::Other;
  DeviceInode id{};
};

// True for a text holding a NUL byte: it names no file, since a system call would see only the
// part before the NUL.
bool names_no_file(std::string_view path);

// A regular file, a directory, or Other: the path names no file (see names_no_file), cannot be
// examined (missing, a dangling or looping link, no rights) or is something else (a FIFO, a device).
PathInfo examine_path(const std::string& path);

// One name of a directory listing.
struct DirEntry {
  std::string name;
  bool maybe_dir;  // a directory, a link or of unknown type: only examine_path can tell
};

// The entries of a directory sorted by the bytes of their names (upper-case before lower-case),
// without "." and "..", and without the engine's temporary files. The error when the directory
// cannot be opened or an entry cannot be read. The path goes to the system as it is: the walks
// list only what examine_path found to be a directory.
IoResult<std::vector<DirEntry>> sorted_directory(const std::string& path);

// The path joined with one name as std::filesystem joins them: nothing before the name when the
// path is empty, no second separator after one that ends it.
std::string join_path(std::string_view path, std::string_view name);

// The directories being walked, outermost first. A directory already on it is not entered
// again: that is a link back to an ancestor, which would be walked again and again.
class WalkPath {
 public:
  bool holds(const DeviceInode& id) const { return std::find(dirs_.begin(), dirs_.end(), id) != dirs_.end(); }
  void enter(const DeviceInode& id) { dirs_.push_back(id); }
  void leave() { dirs_.pop_back(); }

 private:
  std::vector<DeviceInode> dirs_;
};

// What a walk does with what it meets; each hook but enter_directory returns false to end the
// whole walk. A visitor holds these members:
//   bool file(std::string path, const PathInfo& info)       a regular file
//   bool invalid(const std::string& path)                  a path that names no regular file or
//                                                          directory, or a directory already on
//                                                          the walk path
//   bool enter_directory(const DeviceInode& id)                 whether to walk this directory
//   void left_directory(const DeviceInode& id)                  after its entries
//   bool unlisted(const std::string& path, IoError error)  a directory that cannot be listed
//   std::string entry_path(const std::string& dir, const std::string& name)
//                                                          the path an entry is examined and
//                                                          reported by (join_path for most walks)
// The walk is depth-first, each directory's entries in sorted order, links followed.
template <class Visitor>
bool walk_tree(std::string path, const PathInfo& info, Visitor& visitor, WalkPath& on_path) {
  if (info.kind == PathKind::File) return visitor.file(std::move(path), info);
  if (info.kind != PathKind::Directory || on_path.holds(info.id)) return visitor.invalid(path);
  if (!visitor.enter_directory(info.id)) return true;
  IoResult<std::vector<DirEntry>> entries = sorted_directory(path);
  if (!entries) return visitor.unlisted(path, std::move(entries.error()));
  on_path.enter(info.id);
  bool going = true;
  for (const DirEntry& entry : *entries) {
    std::string child = visitor.entry_path(path, entry.name);
    const PathInfo child_info = examine_path(child);
    if (!walk_tree(std::move(child), child_info, visitor, on_path)) {
      going = false;
      break;
    }
  }
  on_path.leave();
  visitor.left_directory(info.id);
  return going;
}

// The walk of one path that the caller has examined; false when a hook ended it.
template <class Visitor>
bool walk_tree(std::string path, const PathInfo& info, Visitor& visitor) {
  WalkPath on_path;
  return walk_tree(std::move(path), info, visitor, on_path);
}

// The walk of one path, examined first.
template <class Visitor>
bool walk_tree(std::string path, Visitor& visitor) {
  const PathInfo info = examine_path(path);
  return walk_tree(std::move(path), info, visitor);
}

}  // namespace quorvane
