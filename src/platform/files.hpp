// File-system helpers of the engine: whole-file UTF-8 reads, safe whole-file writes
// (temporary file, then rename), existence tests and lossy path-to-text conversion.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/engine_error.hpp"

namespace quorvane {

// Reads a file whole; a file that is not valid UTF-8 is an Io error.
Result<std::string> read_file_utf8(const std::filesystem::path& path);

// Reads a file whole as bytes.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// What write_file_atomic does with a target that exists.
enum class WriteMode {
  Replace,    // its content is replaced
  CreateNew,  // the write fails with Io (EEXIST), also when the target appears during the write
};

// Replaces a file's content whole and safely: the text goes to a temporary file in the
// target's directory, which is then renamed over the target. An existing target keeps its
// permission bits, a new one gets 0o666 less the umask; a symbolic link is written through
// to the file it points at. On failure the temporary file is removed and the old content stays.
Status write_file_atomic(const std::filesystem::path& path, std::string_view content,
                         WriteMode mode = WriteMode::Replace);

// Creates a directory and its missing parents with mode 0o777 less the umask.
Status create_dir_all(const std::filesystem::path& path);

// True when a metadata query on the path succeeds, following symbolic links.
bool path_exists(const std::filesystem::path& path);

// The path's bytes as UTF-8 text, invalid sequences shown as U+FFFD.
std::string path_to_lossy_utf8(const std::filesystem::path& path);

// An Io error from a std::error_code.
EngineError io_error_from(const std::error_code& code);

}  // namespace quorvane
