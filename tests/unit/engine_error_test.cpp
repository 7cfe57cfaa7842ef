/*
 * Checks that each way of building an EngineError yields the right kind and a message made of that
 * kind's prefix and the payload's own text. A table covers the factories and the implicit
 * conversions, and two further tests cover nesting one message inside another and turning platform
 * results into engine results.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/engine_error.hpp"

namespace quorvane {
namespace {

TEST(EngineErrorTest, MessagesCarryTheKindPrefixAndThePayloadText) {
  struct Case {
    const char* name;
    // Some rows initialise this from a bare IoError or RegexError, so the table compiles only
    // while those types convert implicitly to EngineError.
    EngineError error;
    ErrorKind kind;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"io with os error", EngineError::io_errno(ENOENT), ErrorKind::Io, "IO error: No such file or directory (os error 2)"},
      {"io custom", EngineError::io(IoError::custom("stream did not contain valid UTF-8")), ErrorKind::Io,
       "IO error: stream did not contain valid UTF-8"},
      {"platform io error", IoError::from_errno(EACCES), ErrorKind::Io, "IO error: Permission denied (os error 13)"},
      {"platform io custom", IoError::custom("x is not a regular file"), ErrorKind::Io,
       "IO error: x is not a regular file"},
      {"platform regex error", RegexError{"missing closing parenthesis"}, ErrorKind::Regex,
       "Regex error: missing closing parenthesis"},
      {"regex", EngineError::regex(RegexError{"Invalid regex pattern"}), ErrorKind::Regex,
       "Regex error: Invalid regex pattern"},
      {"json with position", EngineError::serialization(JsonError{"trailing comma", 3, 7}), ErrorKind::Serialization,
       "Serialization/Deserialization error: trailing comma at line 3 column 7"},
      {"json without position", EngineError::serialization(JsonError{"custom", std::nullopt, std::nullopt}),
       ErrorKind::Serialization, "Serialization/Deserialization error: custom"},
      {"spell format", EngineError::invalid_spell_format("bounce"), ErrorKind::InvalidSpellFormat,
       "Invalid spell format: bounce"},
      {"mode word", EngineError::invalid_input("watch"), ErrorKind::InvalidInput, "Invalid input: watch"},
      {"path", EngineError::invalid_path("/tmp/x/"), ErrorKind::InvalidPath, "Invalid path: /tmp/x/"},
      {"glob", EngineError::glob_pattern("bad"), ErrorKind::GlobPattern, "Glob pattern error: bad"},
      {"runtime", EngineError::runtime("boom"), ErrorKind::Runtime, "Runtime error: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.message(), c.expected);
  }
}

// The inner message is plain payload to the outer error: its own prefix stays in the text, and the
// outer kind is InvalidInput, not Serialization.
TEST(EngineErrorTest, AWrappedErrorTextIsWrittenWholeAfterThePrefix) {
  const EngineError inner = EngineError::serialization(JsonError{"expected `:`", 1, 12});
  const EngineError outer = EngineError::invalid_input("Failed to parse config. " + inner.message());
  EXPECT_EQ(outer.message(),
            "Invalid input: Failed to parse config. Serialization/Deserialization error: expected `:` at line 1 "
            "column 12");
  EXPECT_EQ(outer.kind(), ErrorKind::InvalidInput);
}

// A platform result becomes the engine's result as it is: the value or the error, mapped.
TEST(EngineErrorTest, PlatformResultsConvertToEngineResults) {
  // The declared types matter here: naming Result<int> on the left forces the conversion from
  // IoResult<int> that is under test.
  const Result<int> value = IoResult<int>(7);
  EXPECT_EQ(value.value(), 7);
  const Status failed = IoStatus(io_failure(ENOENT));
  // An assertion, because error() may be read only when no value is held.
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  EXPECT_EQ(failed.error().message(), "IO error: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane
