// Rewrites of the user's own files. The rename path is preferred because a killed process
// then leaves the old file whole; the in-place path serves the files that a rename would
// change in another way (a second hard link, a read-only directory, an owner we cannot set).
#include "platform/user_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace quorvane {
namespace fs = std::filesystem;

namespace {

FileIdentity identity_of(const struct stat& st) { return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool write_all_at(int fd, std::string_view content, off_t offset) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::pwrite(fd, data, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    offset += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool fsync_failed(int fd) { return ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS; }

// What the target is now, against what was read: nothing when it is still that file.
std::optional<IoResult<UserFileWrite>> moved_on(const fs::path& target, const FileIdentity& read_as) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return IoResult<UserFileWrite>(UserFileWrite::Vanished);
    return IoResult<UserFileWrite>(io_failure(errno));
  }
  if (!identity_of(st).same_as(read_as)) return IoResult<UserFileWrite>(UserFileWrite::Changed);
  return std::nullopt;
}

// The rename path; nothing when the file must be rewritten in place instead.
std::optional<IoResult<UserFileWrite>> replace_by_rename(const fs::path& target, std::string_view content,
                                                       const struct stat& st, const FileIdentity& read_as) {
  std::string temp;
  const int fd = files_detail::create_temporary_beside(target, temp);
  if (fd < 0) {
    const int code = errno;
    // A directory we may not write to (or that is full) can still hold a file we may rewrite.
    if (code == EACCES || code == EPERM || code == EROFS || code == ENOSPC || code == EDQUOT) return std::nullopt;
    return IoResult<UserFileWrite>(io_failure(code));
  }
  const auto drop_temp = [&] {
    ::close(fd);
    ::unlink(temp.c_str());
  };
  const auto abandon = [&](int code) {
    drop_temp();
    return std::optional<IoResult<UserFileWrite>>(IoResult<UserFileWrite>(io_failure(code)));
  };
  if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      drop_temp();
      return std::nullopt;
    }
  }
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(fd, st.st_mode & 07777) != 0) return abandon(errno);
  if (!files_detail::write_all(fd, content)) return abandon(errno);
  if (fsync_failed(fd)) return abandon(errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return IoResult<UserFileWrite>(io_failure(code));
  }
  if (auto now = moved_on(target, read_as)) {
    ::unlink(temp.c_str());
    return now;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return IoResult<UserFileWrite>(io_failure(code));
  }
  fs::path dir = target.parent_path();
  files_detail::sync_directory(dir.empty() ? fs::path(".") : dir);
  return IoResult<UserFileWrite>(UserFileWrite::Replaced);
}

IoResult<UserFileWrite> replace_in_place(const fs::path& target, std::string_view content, const FileIdentity& read_as,
                                       std::string_view old_text) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return UserFileWrite::Vanished;
    return io_failure(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return io_failure(code);
  }
  if (!S_ISREG(st.st_mode) || !identity_of(st).same_as(read_as)) {
    ::close(fd);
    return UserFileWrite::Changed;
  }
  const off_t old_size = st.st_size;
  // Reserve every block of the new text first: a full disk or a size limit fails here, before
  // any byte of the old text has changed.
  if (!content.empty()) {
    const int code = ::posix_fallocate(fd, 0, static_cast<off_t>(content.size()));
    if (code != 0) {
      struct stat now {};
      if (::fstat(fd, &now) == 0 && now.st_size != old_size) (void)::ftruncate(fd, old_size);
      ::close(fd);
      return io_failure(code);
    }
  }
  const auto restore = [&](int code) {
    // The reserved blocks hold the old text again, so putting it back needs no new space.
    if (write_all_at(fd, old_text, 0)) (void)::ftruncate(fd, old_size);
    ::fsync(fd);
    ::close(fd);
    return io_failure(code);
  };
  if (!write_all_at(fd, content, 0)) return restore(errno);
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return restore(errno);
  if (fsync_failed(fd)) {
    const int code = errno;
    ::close(fd);
    return io_failure(code);
  }
  if (::close(fd) != 0) return io_failure(errno);
  return UserFileWrite::Replaced;
}

}  // namespace

IoResult<UserFileWrite> replace_user_file(const fs::path& path, std::string_view content, const FileIdentity& read_as,
                                        std::string_view old_text) {
  const fs::path target = files_detail::resolve_write_target(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return UserFileWrite::Vanished;
    return io_failure(errno);
  }
  if (!identity_of(st).same_as(read_as)) return UserFileWrite::Changed;
  if (!S_ISREG(st.st_mode)) return io_failure(not_regular_file_error(path));
  if (st.st_nlink == 1) {
    if (auto renamed = replace_by_rename(target, content, st, read_as)) return std::move(*renamed);
  }
  return replace_in_place(target, content, read_as, old_text);
}

std::string vanished_file_notice(const fs::path& path) {
  return fmt::format("File {} disappeared before it could be updated. Skipping.", path_to_lossy_utf8(path));
}

IoError kept_changing_error(const fs::path& path) {
  return IoError::custom(fmt::format("File {} kept changing while it was being updated", path_to_lossy_utf8(path)));
}

}  // namespace quorvane
