// File-system helpers of the engine: whole-file reads of regular files only, safe whole-file
// writes (temporary file, then rename), the temporary-name shape, existence tests and path text.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/io_error.hpp"

namespace quorvane {

// What a file was when it was read: a later look tells whether it is still that file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool same_as(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// A file's whole text and the identity of the file it came from.
struct FileSnapshot {
  std::string text;
  FileIdentity identity;
};

// Reads a file whole; a file that is not valid UTF-8 is an Io error. Only a regular file is
// read (after following links): it is opened without blocking, so a FIFO or a device is an
// Io error naming the path instead of a hang or an endless read.
IoResult<std::string> read_file_utf8(const std::filesystem::path& path);

// Reads a file whole as bytes, with the same regular-file rule.
IoResult<std::string> read_file_bytes(const std::filesystem::path& path);

// Reads a file whole as UTF-8 together with its identity at the time of reading.
IoResult<FileSnapshot> read_file_snapshot(const std::filesystem::path& path);

// What write_file_atomic does with a target that exists.
enum class WriteMode {
  Replace,    // its content is replaced
  CreateNew,  // the write fails with Io (EEXIST), also when the target appears during the write
};

// Replaces a file's content whole and safely: the text goes to a temporary file in the
// target's directory, which is flushed to the disk and renamed over the target. An existing
// target keeps its permission bits, a new one gets 0o666 less the umask in force; a symbolic
// link is written through to the file it points at. A target that exists and is not a regular
// file is refused. On failure the temporary file is removed and the old content stays.
IoStatus write_file_atomic(const std::filesystem::path& path, std::string_view content,
                         WriteMode mode = WriteMode::Replace);

// write_file_atomic for files that a build makes again (style sheets): the same rename into
// place, so no reader sees half a file, without waiting for the disk.
IoStatus write_generated_file(const std::filesystem::path& path, std::string_view content);

// A generated file written whole to a temporary file beside its target, not yet in place.
struct StagedFile {
  std::string temp;
  std::filesystem::path target;  // the file the temporary replaces (links resolved)
};

// The first half of write_generated_file: the same checks on the target and the content
// written to a temporary file beside it. The target itself is not touched.
IoResult<StagedFile> stage_generated_file(const std::filesystem::path& path, std::string_view content);

// The second half: the temporary renamed over the target; removed when that fails.
IoStatus publish_staged_file(const StagedFile& staged);

// Removes a staged temporary that will not be published.
void discard_staged_file(const StagedFile& staged);

// True for a name of the engine's temporary files (".qv-" and ten letters or digits): walks,
// globs and shorten never take such a file as an input.
bool is_engine_temporary_name(std::string_view file_name);

// Removes the engine's temporary files in the directory that are more than an hour old: what a
// killed process left behind. Errors are ignored; another run's fresh file is never touched.
void remove_stale_temporaries(const std::filesystem::path& dir);

// Creates a directory and its missing parents with mode 0o777 less the umask.
IoStatus create_dir_all(const std::filesystem::path& path);

// True when a metadata query on the path succeeds, following symbolic links.
bool path_exists(const std::filesystem::path& path);

// The path's bytes as UTF-8 text, invalid sequences shown as U+FFFD.
std::string path_to_lossy_utf8(const std::filesystem::path& path);

// An Io error from a std::error_code.
IoError io_error_from(const std::error_code& code);

// "{path} is not a regular file", as an Io error.
IoError not_regular_file_error(const std::filesystem::path& path);

namespace files_detail {

// Follows symbolic links from path to the file they finally name (which may not exist yet).
std::filesystem::path resolve_write_target(const std::filesystem::path& path);

// Creates a new temporary file beside `target` with open(O_CREAT | O_EXCL, 0666), so the umask
// in force applies; sets `temp` to its path. Returns the descriptor, or -1 with errno set.
int create_temporary_beside(const std::filesystem::path& target, std::string& temp);

// Writes all of the content at the descriptor's position; false with errno set on failure.
bool write_all(int fd, std::string_view content);

// Flushes a directory's entries to the disk, so a rename into it survives a crash.
void sync_directory(const std::filesystem::path& dir);

}  // namespace files_detail

}  // namespace quorvane
