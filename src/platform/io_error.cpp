// Texts of the platform's input/output failures: the C library's description of an error
// number, followed by the number.
#include "platform/io_error.hpp"

#include <cstring>

#include <fmt/format.h>

namespace quorvane {

IoError IoError::from_errno(int code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* description = strerror_r(code, buffer, sizeof buffer);
  return IoError{description, code};
}

IoError IoError::custom(std::string description) { return IoError{std::move(description), std::nullopt}; }

std::string IoError::text() const {
  if (os_error) return fmt::format("{} (os error {})", description, *os_error);
  return description;
}

}  // namespace quorvane
