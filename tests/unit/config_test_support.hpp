// Test helpers for the configuration and glob tests: a real temporary directory that is
// removed afterwards, whole-file writes and reads, and a scoped change of directory.
#pragma once

#include <cstdlib>
#include <filesystem>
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
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-config-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::path();
    // Canonical, so that paths built from the current directory compare equal.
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
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a directory the current one for the lifetime of the guard.
class CurrentDirGuard {
 public:
  explicit CurrentDirGuard(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirGuard() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  CurrentDirGuard(const CurrentDirGuard&) = delete;
  CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

 private:
  std::filesystem::path previous_;
};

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

}  // namespace quorvane::testing_support
