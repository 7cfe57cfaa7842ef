// The text of a JSON error: its message, followed by its position when known.
#include "platform/json/json_error.hpp"

#include <fmt/format.h>

namespace quorvane {

std::string JsonError::text() const {
  if (line && column) return fmt::format("{} at line {} column {}", message, *line, *column);
  return message;
}

}  // namespace quorvane
