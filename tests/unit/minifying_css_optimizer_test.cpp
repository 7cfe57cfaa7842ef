/*
 * Checks the CSS optimizer against two fakes, one that resolves browser queries and one that
 * stands in for the CSS library, so no browser data and no real minifying are involved. Creation
 * makes sure that the working directory has a .browserslistrc, reads it, hands its lines to the
 * resolver and keeps the condensed targets. Optimizing passes the text and those targets to the
 * library and words its errors by stage. The fakes record what they receive, and the tests check
 * those records along with the results.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "buffer/message_buffer.hpp"
#include "infrastructure/css_optimizer/minifying_css_optimizer.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// Gives the preset answer whatever the lines say; unless a test changes it, that is a success with
// no browsers.
class FakeResolver final : public BrowserResolver {
 public:
  std::expected<std::vector<ResolvedBrowser>, std::string> answer = std::vector<ResolvedBrowser>{};
  // Mutable because resolve is const in the interface, yet has to record its input.
  mutable std::vector<std::vector<std::string>> calls;

  std::expected<std::vector<ResolvedBrowser>, std::string> resolve(
      std::span<const std::string> lines) const override {
    // Copies the strings, since a span only borrows them and the test looks at them after create
    // has returned.
    calls.emplace_back(lines.begin(), lines.end());
    return answer;
  }
};

class FakeLibrary final : public CssLibrary {
 public:
  // Unrelated to any input, so a test can tell that the library's text is what the optimizer
  // returns.
  std::expected<std::string, CssLibraryError> answer = std::string("printed");
  mutable std::vector<std::pair<std::string, BrowserTargets>> calls;

  std::expected<std::string, CssLibraryError> minify(std::string_view css,
                                                      const BrowserTargets& targets) const override {
    calls.emplace_back(std::string(css), targets);
    return answer;
  }
};

// Counts exact matches in the calling thread's buffer. Nothing here empties that buffer between
// tests, so callers compare with a count taken beforehand.
std::size_t notice_count(std::string_view notice) {
  std::size_t count = 0;
  for (const auto& message : get_messages()) count += message == notice ? 1 : 0;
  return count;
}

constexpr std::string_view CREATED_NOTICE = "Created missing '.browserslistrc' file with 'defaults'";

TEST(MinifyingCssOptimizerTest, CreatesMissingFileWithDefaultsAndANotice) {
  TempDir dir;
  FakeResolver resolver;
  FakeLibrary library;
  const std::size_t before = notice_count(CREATED_NOTICE);

  ASSERT_TRUE(MinifyingCssOptimizer::create(dir.path(), resolver, library));

  EXPECT_EQ(read_text(dir.path() / ".browserslistrc"), "defaults");
  EXPECT_EQ(notice_count(CREATED_NOTICE), before + 1);
  ASSERT_EQ(resolver.calls.size(), 1u);
  // The default takes the same way as a file's own text: one line, passed to the resolver.
  EXPECT_EQ(resolver.calls[0], std::vector<std::string>{"defaults"});
}

TEST(MinifyingCssOptimizerTest, ExistingFileIsReadUnchangedAndItsLinesPassedAsTheyAre) {
  TempDir dir;
  // Mixes line endings on purpose: a carriage return goes with its newline, the blank line stays
  // as an empty string, the comment line is not filtered out, and the final newline adds no fifth
  // line.
  const std::string text = "last 2 Chrome versions\r\nnot dead\n\n# kept\n";
  write_text(dir.path() / ".browserslistrc", text);
  FakeResolver resolver;
  FakeLibrary library;
  const std::size_t before = notice_count(CREATED_NOTICE);

  ASSERT_TRUE(MinifyingCssOptimizer::create(dir.path(), resolver, library));

  EXPECT_EQ(read_text(dir.path() / ".browserslistrc"), text);
  EXPECT_EQ(notice_count(CREATED_NOTICE), before);
  ASSERT_EQ(resolver.calls.size(), 1u);
  EXPECT_EQ(resolver.calls[0], (std::vector<std::string>{"last 2 Chrome versions", "not dead", "", "# kept"}));
}

TEST(MinifyingCssOptimizerTest, PointsBrowserslistConfigAtTheLatestRunsFile) {
  TempDir first;
  TempDir second;
  FakeResolver resolver;
  FakeLibrary library;
  ::setenv("BROWSERSLIST_CONFIG", "/somewhere/else", 1);

  // The variable belongs to the whole process, so the latest create decides its value, even over
  // one that was set beforehand.
  ASSERT_TRUE(MinifyingCssOptimizer::create(first.path(), resolver, library));
  EXPECT_EQ(std::getenv("BROWSERSLIST_CONFIG"), (first.path() / ".browserslistrc").string());
  ASSERT_TRUE(MinifyingCssOptimizer::create(second.path(), resolver, library));
  EXPECT_EQ(std::getenv("BROWSERSLIST_CONFIG"), (second.path() / ".browserslistrc").string());
}

TEST(MinifyingCssOptimizerTest, KeepsTheCondensedTargets) {
  TempDir dir;
  FakeResolver resolver;
  // Of two versions the lower one is kept, here 15.6. The major number goes into bits 16 and up
  // and the minor into bits 8 to 15: 15 is 0x0F and 6 is 0x06, which gives 0x000F0600. No Chrome
  // is in the answer, so that field stays unset.
  resolver.answer = std::vector<ResolvedBrowser>{{"safari", "16.0"}, {"safari", "15.6"}, {"op_mini", "all"}};
  FakeLibrary library;

  const auto optimizer = MinifyingCssOptimizer::create(dir.path(), resolver, library);
  ASSERT_TRUE(optimizer);
  ASSERT_TRUE(optimizer->targets().browsers.has_value());
  EXPECT_EQ(optimizer->targets().browsers->safari, 0x000F0600u);
  EXPECT_FALSE(optimizer->targets().browsers->chrome.has_value());
}

TEST(MinifyingCssOptimizerTest, FailuresOfCreate) {
  struct Case {
    std::string name;
    std::function<fs::path(const fs::path&)> prepare;  // gives the working directory
    std::expected<std::vector<ResolvedBrowser>, std::string> answer;
    std::string message;
    bool resolver_called;
  };
  // The first three cases fail on the file, before the resolver is asked. In the last one the
  // directory is empty, so the default file is created first and the resolver's own text ends the
  // message.
  const std::vector<Case> cases = {
      {"file cannot be created",
       [](const fs::path& dir) { return dir / "missing-directory"; },
       std::vector<ResolvedBrowser>{},
       "Invalid input: Failed to create '.browserslistrc' with defaults",
       false},
      {"file is a directory",
       [](const fs::path& dir) {
         // Something of that name exists, so the error is about reading and not about creating the
         // file.
         fs::create_directory(dir / ".browserslistrc");
         return dir;
       },
       std::vector<ResolvedBrowser>{},
       "Invalid input: Failed to read '.browserslistrc' file",
       false},
      {"file is not UTF-8",
       [](const fs::path& dir) {
         write_text(dir / ".browserslistrc", "defaults\xFF");
         return dir;
       },
       std::vector<ResolvedBrowser>{},
       "Invalid input: Failed to read '.browserslistrc' file",
       false},
      {"query does not resolve",
       [](const fs::path& dir) { return dir; },
       std::unexpected(std::string("Unknown browser query `foo`.")),
       "Invalid input: Failed to parse browserslist: Unknown browser query `foo`.",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path cwd = c.prepare(dir.path());
    FakeResolver resolver;
    resolver.answer = c.answer;
    FakeLibrary library;
    const auto optimizer = MinifyingCssOptimizer::create(cwd, resolver, library);
    ASSERT_FALSE(optimizer);
    EXPECT_EQ(optimizer.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(optimizer.error().message(), c.message);
    // Shows at which step creation stopped, which the two identical read messages alone would not.
    EXPECT_EQ(resolver.calls.size(), c.resolver_called ? 1u : 0u);
  }
}

TEST(MinifyingCssOptimizerTest, OptimizeHandsOverTextAndTargetsAndGivesThePrintedText) {
  // The constructor takes finished targets, so this test needs neither a directory nor a resolver.
  FakeLibrary library;
  BrowserTargets targets;
  targets.browsers = BrowserVersions{};
  // Chrome 109.0 in the packed form: 109 is 0x6D, so the value is 0x6D0000.
  targets.browsers->chrome = 109u << 16;
  const MinifyingCssOptimizer optimizer(targets, library);

  const auto result = optimizer.optimize(".a { color: red }");
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "printed");
  ASSERT_EQ(library.calls.size(), 1u);
  EXPECT_EQ(library.calls[0].first, ".a { color: red }");
  EXPECT_EQ(library.calls[0].second, targets);
}

TEST(MinifyingCssOptimizerTest, OptimizeNamesTheFailingStage) {
  struct Case {
    CssStage stage;
    std::string message;
  };
  // Only the stage changes the wording; the library's own text with its position is passed on as
  // it is.
  const std::vector<Case> cases = {
      {CssStage::Parse, "Invalid input: Failed to parse CSS: bad at line 1, column 4"},
      {CssStage::Minify, "Invalid input: Failed to minify CSS: bad at line 1, column 4"},
      {CssStage::Print, "Invalid input: Failed to generate CSS: bad at line 1, column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FakeLibrary library;
    library.answer = std::unexpected(CssLibraryError{c.stage, "bad at line 1, column 4"});
    const MinifyingCssOptimizer optimizer(BrowserTargets{}, library);
    const auto result = optimizer.optimize("a{");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(result.error().message(), c.message);
  }
}

}  // namespace
}  // namespace quorvane
