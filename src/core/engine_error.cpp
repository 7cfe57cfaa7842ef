// Texts of the engine's errors.
// The prefixes are fixed; wrapped errors show their own descriptions.
#include "core/engine_error.hpp"

namespace quorvane {

// Pairs each error kind with a payload and later turns the pair into text. The factories and both
// converting constructors end in the private two-argument constructor, which does not check that
// kind and payload belong together, so each caller here must pass a matching pair. message() adds
// a prefix chosen by kind to what detail() reads from the payload.
EngineError::EngineError(IoError error) : EngineError(ErrorKind::Io, std::move(error)) {}
EngineError::EngineError(RegexError error) : EngineError(ErrorKind::Regex, std::move(error)) {}

EngineError EngineError::io(IoError error) { return EngineError(ErrorKind::Io, std::move(error)); }
EngineError EngineError::io_errno(int code) { return io(IoError::from_errno(code)); }
EngineError EngineError::regex(RegexError error) { return EngineError(ErrorKind::Regex, std::move(error)); }
EngineError EngineError::serialization(JsonError error) {
  return EngineError(ErrorKind::Serialization, std::move(error));
}
// This kind and the four below all carry a plain string, so only kind_ tells them apart.
EngineError EngineError::invalid_spell_format(std::string text) {
  return EngineError(ErrorKind::InvalidSpellFormat, std::move(text));
}
EngineError EngineError::invalid_input(std::string text) {
  return EngineError(ErrorKind::InvalidInput, std::move(text));
}
EngineError EngineError::invalid_path(std::string text) {
  return EngineError(ErrorKind::InvalidPath, std::move(text));
}
EngineError EngineError::glob_pattern(std::string text) {
  return EngineError(ErrorKind::GlobPattern, std::move(text));
}
EngineError EngineError::runtime(std::string text) { return EngineError(ErrorKind::Runtime, std::move(text)); }

std::string EngineError::detail() const {
  return std::visit(
      [](const auto& payload) -> std::string {
        // The branch must be chosen at compile time, because std::string has no text() member; a
        // new payload type needs one to compile here.
        if constexpr (std::is_same_v<std::decay_t<decltype(payload)>, std::string>) {
          return payload;
        } else {
          return payload.text();
        }
      },
      payload_);
}

std::string EngineError::message() const {
  std::string_view prefix;
  // There is no default case: a kind added without its own case would show its detail with an
  // empty prefix.
  switch (kind_) {
    case ErrorKind::Io: prefix = "IO error: "; break;
    case ErrorKind::Regex: prefix = "Regex error: "; break;
    case ErrorKind::Serialization: prefix = "Serialization/Deserialization error: "; break;
    case ErrorKind::InvalidSpellFormat: prefix = "Invalid spell format: "; break;
    case ErrorKind::InvalidInput: prefix = "Invalid input: "; break;
    case ErrorKind::InvalidPath: prefix = "Invalid path: "; break;
    case ErrorKind::GlobPattern: prefix = "Glob pattern error: "; break;
    case ErrorKind::Runtime: prefix = "Runtime error: "; break;
  }
  // For example, invalid_input("Viewport widths must differ") reads "Invalid input: Viewport
  // widths must differ".
  std::string text(prefix);
  text += detail();
  return text;
}

}  // namespace quorvane
