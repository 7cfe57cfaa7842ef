#include <gtest/gtest.h>

#include <cerrno>

#include "core/engine_error.hpp"

namespace quorvane {
namespace {

TEST(EngineErrorTest, MessagesCarryTheKindPrefixAndThePayloadText) {
  struct Case {
    const char* name;
    EngineError error;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"io with os error", EngineError::io_errno(ENOENT), "IO error: No such file or directory (os error 2)"},
      {"io custom", EngineError::io(IoError::custom("stream did not contain valid UTF-8")),
       "IO error: stream did not contain valid UTF-8"},
      {"regex", EngineError::regex(RegexError{"Invalid regex pattern"}), "Regex error: Invalid regex pattern"},
      {"json with position", EngineError::serialization(JsonError{"trailing comma", 3, 7}),
       "Serialization/Deserialization error: trailing comma at line 3 column 7"},
      {"json without position", EngineError::serialization(JsonError{"custom", std::nullopt, std::nullopt}),
       "Serialization/Deserialization error: custom"},
      {"spell format", EngineError::invalid_spell_format("bounce"), "Invalid spell format: bounce"},
      {"mode word", EngineError::invalid_input("watch"), "Invalid input: watch"},
      {"path", EngineError::invalid_path("/tmp/x/"), "Invalid path: /tmp/x/"},
      {"glob", EngineError::glob_pattern("bad"), "Glob pattern error: bad"},
      {"runtime", EngineError::runtime("boom"), "Runtime error: boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.expected);
  }
}

TEST(EngineErrorTest, AWrappedErrorTextIsWrittenWholeAfterThePrefix) {
  const EngineError inner = EngineError::serialization(JsonError{"expected `:`", 1, 12});
  const EngineError outer = EngineError::invalid_input("Failed to parse config. " + inner.message());
  EXPECT_EQ(outer.message(),
            "Invalid input: Failed to parse config. Serialization/Deserialization error: expected `:` at line 1 "
            "column 12");
  EXPECT_EQ(outer.kind(), ErrorKind::InvalidInput);
}

TEST(EngineErrorTest, ResultCarriesValueOrError) {
  auto parse = [](bool ok) -> Result<int> {
    if (!ok) return fail(EngineError::invalid_input("no"));
    return 42;
  };
  EXPECT_EQ(parse(true).value(), 42);
  ASSERT_FALSE(parse(false).has_value());
  EXPECT_EQ(parse(false).error().message(), "Invalid input: no");
}

}  // namespace
}  // namespace quorvane
