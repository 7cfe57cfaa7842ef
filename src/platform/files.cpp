// POSIX implementations of the engine's file helpers.
// Writes never leave a half-written target: they go through a temporary file and rename.
#include "platform/files.hpp"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/unicode.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view TEMPORARY_PREFIX = ".qv-";
constexpr std::size_t TEMPORARY_RANDOM_LENGTH = 10;
constexpr std::string_view TEMPORARY_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr time_t STALE_TEMPORARY_AGE_SECONDS = 3600;

bool is_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Ten random letters and digits; the kernel's generator, or a clock-and-counter mix when it is
// not available (the O_EXCL create still guarantees a fresh file).
std::string random_suffix() {
  unsigned char bytes[TEMPORARY_RANDOM_LENGTH] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static thread_local std::uint64_t counter = 0;
    std::uint64_t seed = static_cast<std::uint64_t>(
                             std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    for (unsigned char& b : bytes) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      b = static_cast<unsigned char>(seed);
    }
  }
  std::string out;
  out.reserve(TEMPORARY_RANDOM_LENGTH);
  for (unsigned char b : bytes) out += TEMPORARY_ALPHABET[b % TEMPORARY_ALPHABET.size()];
  return out;
}

// Moves the finished temporary file to a target that must not exist, atomically: a file
// created there meanwhile by someone else is never replaced. Sets errno on failure.
bool publish_new_file(const std::string& temp, const fs::path& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // File systems without the no-replace rename: a hard link fails as well when the name exists.
  if (::link(temp.c_str(), target.c_str()) != 0) return false;
  ::unlink(temp.c_str());
  return true;
}

fs::path directory_of(const fs::path& target) {
  fs::path dir = target.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// The read of read_file_bytes on an open descriptor; `st` is the descriptor's fstat.
IoResult<std::string> read_open_file(int fd, const fs::path& path, struct stat& st) {
  if (::fstat(fd, &st) != 0) return io_failure(errno);
  // A directory fails as its read would, with the system's own error.
  if (S_ISDIR(st.st_mode)) return io_failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return io_failure(not_regular_file_error(path));
  std::string content;
  if (st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_failure(errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

IoResult<std::string> read_regular(const fs::path& path, struct stat& st) {
  // Without O_NONBLOCK a FIFO with no writer would block the open forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return io_failure(errno);
  auto content = read_open_file(fd, path, st);
  ::close(fd);
  return content;
}

IoStatus write_via_rename(const fs::path& path, std::string_view content, WriteMode write_mode, bool durable) {
  const fs::path target = files_detail::resolve_write_target(path);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && write_mode == WriteMode::CreateNew) {
    return io_failure(EEXIST);
  }
  bool keep_mode = false;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return io_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return io_failure(not_regular_file_error(path));
    keep_mode = true;
  }

  std::string temp;
  const int fd = files_detail::create_temporary_beside(target, temp);
  if (fd < 0) return io_failure(errno);
  const auto abandon = [&](int code) {
    ::close(fd);
    ::unlink(temp.c_str());
    return io_failure(code);
  };
  // A new file keeps the mode the kernel gave it (0o666 less the umask in force).
  if (keep_mode && ::fchmod(fd, st.st_mode & 07777) != 0) return abandon(errno);
  if (!files_detail::write_all(fd, content)) return abandon(errno);
  if (durable && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return abandon(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return io_failure(code);
  }
  const bool published = write_mode == WriteMode::CreateNew ? publish_new_file(temp, target)
                                                             : ::rename(temp.c_str(), target.c_str()) == 0;
  if (!published) {
    const int code = errno;
    ::unlink(temp.c_str());
    return io_failure(code);
  }
  if (durable) files_detail::sync_directory(directory_of(target));
  return {};
}

}  // namespace

namespace files_detail {

fs::path resolve_write_target(const fs::path& path) {
  fs::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    fs::path next = fs::read_symlink(target, ec);
    if (ec) return target;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

int create_temporary_beside(const fs::path& target, std::string& temp) {
  const fs::path dir = directory_of(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(TEMPORARY_PREFIX);
    name += random_suffix();
    temp = (dir / name).native();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_all(int fd, std::string_view content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace files_detail

IoError io_error_from(const std::error_code& code) {
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return IoError::from_errno(code.value());
  }
  return IoError::custom(code.message());
}

IoError not_regular_file_error(const fs::path& path) {
  return IoError::custom(fmt::format("{} is not a regular file", path_to_lossy_utf8(path)));
}

IoResult<std::string> read_file_bytes(const fs::path& path) {
  struct stat st {};
  return read_regular(path, st);
}

IoResult<std::string> read_file_utf8(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) {
    return io_failure(IoError::custom("stream did not contain valid UTF-8"));
  }
  return bytes;
}

IoResult<FileSnapshot> read_file_snapshot(const fs::path& path) {
  struct stat st {};
  auto bytes = read_regular(path, st);
  if (!bytes) return io_failure(std::move(bytes.error()));
  if (!is_valid_utf8(*bytes)) {
    return io_failure(IoError::custom("stream did not contain valid UTF-8"));
  }
  return FileSnapshot{std::move(*bytes), FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim}};
}

IoStatus write_file_atomic(const fs::path& path, std::string_view content, WriteMode write_mode) {
  return write_via_rename(path, content, write_mode, true);
}

IoStatus write_generated_file(const fs::path& path, std::string_view content) {
  auto staged = stage_generated_file(path, content);
  if (!staged) return io_failure(std::move(staged.error()));
  return publish_staged_file(*staged);
}

IoResult<StagedFile> stage_generated_file(const fs::path& path, std::string_view content) {
  StagedFile staged{std::string(), files_detail::resolve_write_target(path)};
  const fs::path& target = staged.target;
  struct stat st {};
  bool keep_mode = false;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return io_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return io_failure(not_regular_file_error(path));
    keep_mode = true;
  }
  const int fd = files_detail::create_temporary_beside(target, staged.temp);
  if (fd < 0) return io_failure(errno);
  const auto abandon = [&](int code) {
    ::close(fd);
    ::unlink(staged.temp.c_str());
    return io_failure(code);
  };
  // A new file keeps the mode the kernel gave it (0o666 less the umask in force).
  if (keep_mode && ::fchmod(fd, st.st_mode & 07777) != 0) return abandon(errno);
  if (!files_detail::write_all(fd, content)) return abandon(errno);
  // Starts the write-back here, on the staging thread: a rename over an existing file makes
  // some file systems (ext4) flush the new file's data first, on the thread that renames. It
  // waits for nothing, so the sheet is no more durable than before; errors change nothing.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(staged.temp.c_str());
    return io_failure(code);
  }
  return staged;
}

IoStatus publish_staged_file(const StagedFile& staged) {
  if (::rename(staged.temp.c_str(), staged.target.c_str()) != 0) {
    const int code = errno;
    ::unlink(staged.temp.c_str());
    return io_failure(code);
  }
  return {};
}

void discard_staged_file(const StagedFile& staged) { ::unlink(staged.temp.c_str()); }

bool is_engine_temporary_name(std::string_view file_name) {
  if (file_name.size() != TEMPORARY_PREFIX.size() + TEMPORARY_RANDOM_LENGTH) return false;
  if (!file_name.starts_with(TEMPORARY_PREFIX)) return false;
  for (char c : file_name.substr(TEMPORARY_PREFIX.size())) {
    if (!is_alphanumeric(c)) return false;
  }
  return true;
}

void remove_stale_temporaries(const fs::path& dir) {
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  DIR* listing = ::fdopendir(dir_fd);
  if (!listing) {
    ::close(dir_fd);
    return;
  }
  const time_t cutoff = ::time(nullptr) - STALE_TEMPORARY_AGE_SECONDS;
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_engine_temporary_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_mtime >= cutoff) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

IoStatus create_dir_all(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return io_failure(io_error_from(ec));
  return {};
}

bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string path_to_lossy_utf8(const fs::path& path) { return utf8_lossy(path.native()); }

}  // namespace quorvane
