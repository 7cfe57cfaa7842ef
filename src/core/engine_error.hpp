// The engine's one error type: eight kinds, each shown as a fixed prefix and a detail.
// Every fallible operation returns Result<T>; nothing inside the engine throws.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane {

// An input/output failure: the operating system's error number when there is one,
// otherwise a description of its own (for example invalid UTF-8 in a file).
struct IoError {
  std::string description;
  std::optional<int> os_error;

  static IoError from_errno(int code);
  static IoError custom(std::string description);
  // "No such file or directory (os error 2)", or the custom description alone.
  std::string text() const;
};

// A pattern that did not compile, or a search that could not finish (a match limit, a
// subject that is not UTF-8): the regex engine's description, or a fixed text.
struct RegexError {
  std::string description;
  std::string text() const { return description; }
};

// A JSON reader or writer error, with its position when known.
struct JsonError {
  std::string message;
  std::optional<std::size_t> line;
  std::optional<std::size_t> column;

  // "{message} at line {L} column {C}" when the position is known.
  std::string text() const;
};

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
  static EngineError io(IoError error);
  static EngineError io_errno(int code);
  static EngineError regex(RegexError error);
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

  const IoError* as_io() const { return std::get_if<IoError>(&payload_); }
  const RegexError* as_regex() const { return std::get_if<RegexError>(&payload_); }
  const JsonError* as_json() const { return std::get_if<JsonError>(&payload_); }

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
