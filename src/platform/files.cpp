// POSIX implementations of the engine's file helpers.
// Writes never leave a half-written target: they go through a temporary file and rename.
#include "platform/files.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unicode.hpp"

namespace quorvane {
namespace fs = std::filesystem;

namespace {

mode_t current_umask() {
  // umask can only be read by setting it; read once, before any other thread writes files.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

// Follows symbolic links from path to the file they finally name (which may not exist yet).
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

}  // namespace

EngineError io_error_from(const std::error_code& code) {
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return EngineError::io_errno(code.value());
  }
  return EngineError::io(IoError::custom(code.message()));
}

Result<std::string> read_file_bytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(EngineError::io_errno(errno));
  std::string content;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    content.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(EngineError::io_errno(code));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

Result<std::string> read_file_utf8(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) {
    return fail(EngineError::io(IoError::custom("stream did not contain valid UTF-8")));
  }
  return bytes;
}

Status write_file_atomic(const fs::path& path, std::string_view content, WriteMode write_mode) {
  const fs::path target = resolve_write_target(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  mode_t mode = 0666 & ~current_umask();
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && write_mode == WriteMode::CreateNew) {
    return fail(EngineError::io_errno(EEXIST));
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(EngineError::io_errno(EISDIR));
    mode = st.st_mode & 07777;
  }

  std::string temp_name(".");
  temp_name.append(target.filename().native());
  temp_name.append(".quorvane-XXXXXX");
  std::string temp = (dir / temp_name).native();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(EngineError::io_errno(errno));

  const auto abandon = [&](int code) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(EngineError::io_errno(code));
  };

  if (::fchmod(fd, mode) != 0) return abandon(errno);
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return abandon(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return fail(EngineError::io_errno(code));
  }
  if (write_mode == WriteMode::CreateNew) {
    if (!publish_new_file(temp, target)) {
      const int code = errno;
      ::unlink(temp.c_str());
      return fail(EngineError::io_errno(code));
    }
    return {};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return fail(EngineError::io_errno(code));
  }
  return {};
}

Status create_dir_all(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return fail(io_error_from(ec));
  return {};
}

bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string path_to_lossy_utf8(const fs::path& path) { return utf8_lossy(path.native()); }

}  // namespace quorvane
