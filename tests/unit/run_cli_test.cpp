/*
 * Runs the command line entry point against a fake platform and checks both the returned status
 * and the exact text written. The platform supplies the output, the colour setting, the working
 * directory, the browser resolver and the CSS library, so a test makes a step fail by setting the
 * directory or the resolver's answer before the run. Notices go through a buffer shared by the
 * process, not through the platform. The texts of a successful run are checked by calling the
 * functions that build them, without a run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "buffer/message_buffer.hpp"
#include "driver/run_cli.hpp"
#include "test_support.hpp"
#include "test_doubles.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::RecordingOutput;


// Gives the same answer whatever the queries are. It starts as a success with an empty browser
// list; a test that wants a failure replaces the answer before it calls run_cli.
class FakeResolver final : public BrowserResolver {
 public:
  std::expected<std::vector<ResolvedBrowser>, std::string> answer = std::vector<ResolvedBrowser>{};
  std::expected<std::vector<ResolvedBrowser>, std::string> resolve(std::span<const std::string>) const override {
    return answer;
  }
};

class FakeLibrary final : public CssLibrary {
 public:
  // Hands the CSS back unchanged and does not fail, so no failure in these tests can come from
  // minifying.
  std::expected<std::string, CssLibraryError> minify(std::string_view css, const BrowserTargets&) const override {
    return std::string(css);
  }
};

class FakePlatform final : public CliPlatform {
 public:
  // The directory is a Result, so that a test can make current_dir fail as well as succeed.
  FakePlatform(bool colors, Result<fs::path> dir) : colors_(colors), dir_(std::move(dir)) {}

  OutputStream& standard_output() override { return output; }
  bool colors_enabled() const override { return colors_; }
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  Result<fs::path> current_dir() const override { return dir_; }
  const BrowserResolver& browser_resolver() const override { return resolver; }
  const CssLibrary& css_library() const override { return library; }

  RecordingOutput output{false};
  FakeResolver resolver;
  FakeLibrary library;

 private:
  bool colors_;
  Result<fs::path> dir_;
};

const std::string BANNER_PLAIN = "\n Quorvane CSS   Ritual initiated\n\n";
// The escapes wrap the name and its two spaces; with them taken out, the text equals the plain
// banner.
const std::string BANNER_COLOR = "\n\x1b[38;5;15m\x1b[48;5;55m Quorvane CSS \x1b[0m  Ritual initiated\n\n";
// The carriage return and the erase-line escape clear whatever stands on the current line before
// the face is drawn. They are written with colours off too.
const std::string FAILURE_FACE_LINE = "\r\x1b[2K |(x ~ x)|\n\n";
const std::string CURSED_COLOR = "\x1b[38;5;15m\x1b[41m Cursed! \x1b[0m";

TEST(RunCliTest, FailedRunsWriteBannerAndFailureReport) {
  struct Case {
    std::string name;
    bool colors;
    std::vector<std::string> args;
    bool dir_fails;
    std::optional<std::string> resolver_error;
    std::string message;
    ErrorKind kind;
  };
  // The order of the steps shows in the last case: the mode is unknown there as well, yet the
  // resolver's message is the one reported, so queries are resolved before the mode is judged. The
  // first argument is not the mode, which is why a list holding just that one fails like an empty
  // mode.
  const std::vector<Case> cases = {
      {"unknown mode", false, {"", "watch"}, false, std::nullopt, "Invalid input: watch", ErrorKind::InvalidInput},
      {"modes are case-sensitive", false, {"", "Build"}, false, std::nullopt, "Invalid input: Build",
       ErrorKind::InvalidInput},
      {"modes are not trimmed", false, {"", " build"}, false, std::nullopt, "Invalid input:  build",
       ErrorKind::InvalidInput},
      {"empty mode", false, {"", ""}, false, std::nullopt, "Invalid input: ", ErrorKind::InvalidInput},
      {"no mode at all", false, {""}, false, std::nullopt, "Invalid input: ", ErrorKind::InvalidInput},
      {"unknown mode in colour", true, {"", "watch"}, false, std::nullopt, "Invalid input: watch",
       ErrorKind::InvalidInput},
      {"working directory unreadable", false, {"", "build"}, true, std::nullopt,
       "IO error: No such file or directory (os error 2)", ErrorKind::Io},
      {"query does not resolve", false, {"", "watch"}, false, "Unknown browser query `x`.",
       "Invalid input: Failed to parse browserslist: Unknown browser query `x`.", ErrorKind::InvalidInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakePlatform platform(c.colors, c.dir_fails ? Result<fs::path>(fail(EngineError::io_errno(ENOENT)))
                                                : Result<fs::path>(dir.path()));
    if (c.resolver_error) platform.resolver.answer = std::unexpected(*c.resolver_error);

    const Status result = run_cli(c.args, platform);

    // Stops here on an unexpected success, since reading error() of a result that holds a value is
    // undefined.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(result.error().message(), c.message);
    // The whole output is compared, so extra text, a missing blank line or a changed order fails
    // the case too.
    const std::string expected = (c.colors ? BANNER_COLOR : BANNER_PLAIN) + FAILURE_FACE_LINE +
                                 (c.colors ? CURSED_COLOR : std::string(" Cursed! ")) + " " + c.message + "\n";
    EXPECT_EQ(platform.output.text(), expected);
  }
}

// The browserslist file is written before the mode is checked, so even a run that is refused
// leaves it in the directory.
TEST(RunCliTest, UnknownModeStillPreparesBrowserslistFirst) {
  TempDir dir;
  FakePlatform platform(false, dir.path());
  const std::vector<std::string> args = {"", "watch"};
  ASSERT_FALSE(run_cli(args, platform));
  EXPECT_TRUE(fs::exists(dir.path() / ".browserslistrc"));
}

TEST(RunCliTest, FailedRunLeavesNoticesInTheBuffer) {
  TempDir dir;
  FakePlatform platform(false, dir.path());
  add_message("an earlier notice");
  const std::vector<std::string> args = {"", "watch"};
  ASSERT_FALSE(run_cli(args, platform));
  // Notices are printed as bullet lines, so the absence of a bullet means that the failed run
  // printed none.
  EXPECT_EQ(platform.output.text().find("\u2022"), std::string::npos);
  const auto messages = get_messages();
  // Searches instead of comparing the whole list, because the buffer belongs to the process and
  // may hold messages from other tests.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "an earlier notice"), messages.end());
}

TEST(RunCliTest, SuccessReportTexts) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(success_line_text(), "\r\x1b[2K \u30fd(\u2022 \u03b5 \u2022)\uff89  Spells cast successfully.\n");

  struct Case {
    std::string name;
    bool colors;
    std::vector<std::string> notices;
    long long ns;
    std::string text;
  };
  // The unit follows the size of the time: 1,125,000 ns is 1.125 ms and prints as 1.13ms. An exact
  // half goes up here, unlike in format_byte_size, where 1.125 KB prints as 1.12 KB.
  const std::vector<Case> cases = {
      {"no notices: no bullet line, no extra blank line", false, {}, 1'000'000'000,
       "\n Enchanted in 1.00s! \n\n"},
      {"two notices in order", false, {"first", "second"}, 1'125'000,
       "\n  \u2022 first\n  \u2022 second\n\n Enchanted in 1.13ms! \n\n"},
      {"elapsed time styled as a whole", true, {"one"}, 42'000,
       "\n  \u2022 one\n\n\x1b[38;5;15m\x1b[48;5;55m Enchanted in 42.00\u00b5s! \x1b[0m\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(success_details_text(c.colors, nanoseconds(c.ns), c.notices), c.text);
  }
}

}  // namespace
}  // namespace quorvane
