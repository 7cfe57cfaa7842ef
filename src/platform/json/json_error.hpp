// The JSON module's own error: the reader's message and, when known, where it stands.
// The engine wraps it as a serialization error; nothing here knows of the engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quorvane {

struct JsonError {
  std::string message;
  std::optional<std::size_t> line;    // from 1
  std::optional<std::size_t> column;  // in characters, from 1; 0 when nothing was read on the line

  // "{message} at line {L} column {C}" when the position is known.
  std::string text() const;
};

}  // namespace quorvane
