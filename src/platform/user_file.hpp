// Rewriting a file the user owns (a page receiving critical CSS, a source that shorten rewrites):
// owner, group, mode and hard links kept, never half-written, and never over a newer edit.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "platform/io_error.hpp"

namespace quorvane {

// How often a caller reads a file again when it keeps changing before it can be replaced.
inline constexpr int USER_FILE_ATTEMPTS = 3;

enum class UserFileWrite {
  Replaced,  // the file now holds the new text
  Vanished,  // the file was gone: it is left gone
  Changed,   // the file is no longer the one that was read: nothing was written
};

// Replaces the content of an existing user's file whole, provided that it is still the file
// described by `read_as` (same inode, size and modification time). A file with one link in a
// writable directory, whose owner can be kept, gets a temporary file renamed over it; any other
// file is rewritten in place: its new length is reserved first (so a full disk or a size limit
// fails before any byte changes), then it is written and cut to length, and on a failed write
// the old text is put back. Either way the new text is flushed to the disk before success.
IoResult<UserFileWrite> replace_user_file(const std::filesystem::path& path, std::string_view content,
                                        const FileIdentity& read_as, std::string_view old_text);

// "File {} disappeared before it could be updated. Skipping."
std::string vanished_file_notice(const std::filesystem::path& path);

// "File {} kept changing while it was being updated", as an Io error.
IoError kept_changing_error(const std::filesystem::path& path);

}  // namespace quorvane
