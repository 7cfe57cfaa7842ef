// Test helpers shared by the unit tests: a real temporary directory that is removed
// afterwards, whole-file writes and reads, notices, and more.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "buffer/message_buffer.hpp"

namespace quorvane::testing_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::path();
    // Canonical, as a working directory read from the process is (no links in it).
    if (!path_.empty()) path_ = std::filesystem::canonical(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a file whole, creating its parent directories.
inline void write_text(const std::filesystem::path& path, std::string_view text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The notices added to the calling thread's buffer since the watch was made.
class NoticeWatch {
 public:
  NoticeWatch() : start_(get_messages().size()) {}
  std::vector<std::string> added() const {
    const auto all = get_messages();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(start_), all.end());
  }

 private:
  std::size_t start_;
};

// <dir>/quorvane/config/quorvane.config.json
inline std::filesystem::path config_file_in(const std::filesystem::path& dir) {
  return dir / "quorvane" / "config" / "quorvane.config.json";
}

// Makes replacing or unlinking the file fail: through its directory's permissions, or for the
// superuser through the file's immutable flag. Returns an undo action, or nothing when neither works.
inline std::function<void()> make_undeletable(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0) {
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    return [dir = file.parent_path()] { fs::permissions(dir, fs::perms::owner_all); };
  }
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return {};
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  if (!done) return {};
  return [file] {
    const int undo_fd = ::open(file.c_str(), O_RDONLY);
    int undo_flags = 0;
    ::ioctl(undo_fd, FS_IOC_GETFLAGS, &undo_flags);
    undo_flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(undo_fd, FS_IOC_SETFLAGS, &undo_flags);
    ::close(undo_fd);
  };
}

}  // namespace quorvane::testing_support
