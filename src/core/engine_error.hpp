// The engine's one error type: eight kinds, each shown as a fixed prefix and a detail.
// Every fallible operation returns Result<T>; nothing inside the engine throws.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/io_error.hpp"
#include "platform/json/json_error.hpp"
#include "platform/regex_error.hpp"

namespace quorvane {

enum class ErrorKind {
  Io,
  Regex,
  Serialization,
  InvalidSpellFormat,
  InvalidInput,
  InvalidPath,
  GlobPattern,
  Runtime,
};

class EngineError {
 public:
  // The engine's reading of the platform's own errors, all in one place: a file-system failure
  // is an Io error, a pattern or search failure a Regex error. Implicit, so that a platform
  // result converts to a Result<T> and a platform error passes to fail() as it is.
  EngineError(IoError error);     // NOLINT(google-explicit-constructor)
  EngineError(RegexError error);  // NOLINT(google-explicit-constructor)

  static EngineError io(IoError error);
  static EngineError io_errno(int code);
  static EngineError regex(RegexError error);
  // A JSON reader error, shown as its own text (message and position).
  static EngineError serialization(JsonError error);
  static EngineError invalid_spell_format(std::string text);
  static EngineError invalid_input(std::string text);
  static EngineError invalid_path(std::string text);
  static EngineError glob_pattern(std::string text);
  static EngineError runtime(std::string text);

  ErrorKind kind() const { return kind_; }
  // The fixed prefix of the kind followed by the payload's text, nothing else.
  std::string message() const;
  // The payload's text alone, without the prefix.
  std::string detail() const;

 private:
  using Payload = std::variant<IoError, RegexError, JsonError, std::string>;
  EngineError(ErrorKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  ErrorKind kind_;
  Payload payload_;
};

template <class T>
using Result = std::expected<T, EngineError>;

// Result of an operation that gives nothing but success or an error.
using Status = std::expected<void, EngineError>;

inline std::unexpected<EngineError> fail(EngineError error) {
  return std::unexpected<EngineError>(std::move(error));
}

}  // namespace quorvane
