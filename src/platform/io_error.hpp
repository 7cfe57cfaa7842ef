// The platform's input/output failure: the operating system's error number and its text, or a
// description of its own. The engine reads it as its Io error; nothing here knows of the engine.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace quorvane {

// The operating system's error number when there is one, otherwise a description of its own
// (for example invalid UTF-8 in a file).
struct IoError {
  std::string description;
  std::optional<int> os_error;

  static IoError from_errno(int code);
  static IoError custom(std::string description);
  // "No such file or directory (os error 2)", or the custom description alone.
  std::string text() const;
};

template <class T>
using IoResult = std::expected<T, IoError>;

// Result of a file-system operation that gives nothing but success or an error.
using IoStatus = std::expected<void, IoError>;

inline std::unexpected<IoError> io_failure(IoError error) { return std::unexpected<IoError>(std::move(error)); }
inline std::unexpected<IoError> io_failure(int os_error) { return io_failure(IoError::from_errno(os_error)); }

}  // namespace quorvane
