// One build from an in-memory configuration, with an optimiser double that records what it is
// handed: the order of the texts, nothing written before the last one, and where a failed
// write stops the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "commands/dispatch_mode.hpp"
#include "core/config/lock_file.hpp"
#include "core/css_builder/css_builder.hpp"
#include "test_support.hpp"
#include "test_doubles.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::RecordingOptimizer;
using testing_support::NoticeWatch;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

// A page with an empty head. `injected` gives this same page with the critical block placed right
// before `</head>`.
constexpr std::string_view HEAD = "<html><head></head><body></body></html>";

std::string injected(std::string_view css) {
  return "<html><head><style data-quorvane-critical-css>" + std::string(css) + "</style></head><body></body></html>";
}

class BuildTest : public ::testing::Test {
 public:
  // These two are public because the obstacle functions further down receive a plain `BuildTest`,
  // and a derived test class may not reach protected members through its base type.
  fs::path at(std::string_view name) const { return dir_.path() / name; }
  fs::path lock_path() const { return at("quorvane/quorvane.lock.json"); }

 protected:
  // Makes a new builder for each call, so a test can change `config_` between two builds. An error
  // from `create` and one from the build itself reach the test in the same way.
  Status build() {
    auto builder = CssBuilder::create(config_, dir_.path(), optimizer_);
    if (!builder) return fail(builder.error());
    return builder->build();
  }

  // Sorted, so that comparisons do not depend on the order inside the lock file. If the text
  // cannot be parsed, the expectation records the failure and the empty list keeps the test from
  // reading a missing value.
  std::vector<std::string> lock_paths() const {
    auto lock = read_lock_json(read_text(lock_path()));
    EXPECT_TRUE(lock.has_value());
    if (!lock) return {};
    std::sort(lock->paths.begin(), lock->paths.end());
    return lock->paths;
  }

  TempDir dir_;
  RecordingOptimizer optimizer_;
  ConfigFs config_;
};

TEST_F(BuildTest, EveryTextIsOptimisedInOrderBeforeAnythingIsWritten) {
  write_text(at("src/a.html"), "<p class=\"c=red\"></p>");
  write_text(at("src/b.html"), "<p class=\"m=0\"></p>");
  write_text(at("page.html"), HEAD);
  write_text(at("sub/other.html"), HEAD);
  // The last field is the name of a single output file; without it each source page gets a CSS
  // file of its own, here `out/a.css` and `out/b.css`.
  config_.projects = {{"site", {"src"}, "out", std::nullopt}};
  // One full section, one with styles but an empty output path, and one with a path but no
  // content. The second must be skipped with a notice and the third without one.
  config_.shared = std::vector<ConfigFsShared>{
      {"dist/shared.css", std::vector<std::string>{"p=1px"},
       std::vector<ConfigFsCssCustomProperties>{{":root", "theme", "dark", {{"bg", "#000"}}}}},
      {"", std::vector<std::string>{"c=blue"}, std::nullopt},
      {"dist/none.css", std::nullopt, std::nullopt},
  };
  // The first section serves two pages with one text; the second has styles but no pages, so it is
  // skipped with a notice.
  config_.critical = std::vector<ConfigFsCritical>{
      {{"page.html", "sub/other.html"}, std::vector<std::string>{"m=1px"}, std::nullopt},
      {{}, std::vector<std::string>{"p=0"}, std::nullopt},
  };
  // Phase A: while any text is still being optimised, nothing is on disk.
  int calls = 0;
  // Runs inside the optimiser double at each call, which makes it a probe of the disk in the
  // middle of the build. An output written too early would fail here, even though the final state
  // would look right.
  optimizer_.on_call = [&] {
    ++calls;
    EXPECT_FALSE(fs::exists(at("out")));
    EXPECT_FALSE(fs::exists(at("dist")));
    EXPECT_EQ(read_text(at("page.html")), HEAD);
  };

  NoticeWatch notices;
  ASSERT_TRUE(build().has_value());
  // Two project files, two passes for the shared section and two for the critical one. The
  // critical text is computed once for both of its pages, and the skipped sections' `c=blue` and
  // `p=0` never reach the optimiser.
  EXPECT_EQ(calls, 6);
  // Project outputs, then each shared section (its styles, then the whole section), then each
  // critical section the same way: the style entries pass through the optimiser twice.
  EXPECT_EQ(optimizer_.received, (std::vector<std::string>{
                                     ".c\\=red{color:red;}",
                                     ".m\\=0{margin:0;}",
                                     ".p\\=1px{padding:1px;}",
                                     ":root[data-theme='dark'] {--bg: #000;}.p\\=1px{padding:1px;}",
                                     ".m\\=1px{margin:1px;}",
                                     ".m\\=1px{margin:1px;}",
                                 }));
  // A section with neither custom properties nor styles produces nothing and says nothing.
  EXPECT_EQ(notices.added(), (std::vector<std::string>{"Output path is empty. Skipping.",
                                                       "No file paths provided for inlining. Skipping."}));
  EXPECT_EQ(read_text(at("out/a.css")), ".c\\=red{color:red;}");
  EXPECT_EQ(read_text(at("out/b.css")), ".m\\=0{margin:0;}");
  EXPECT_EQ(read_text(at("dist/shared.css")), ":root[data-theme='dark'] {--bg: #000;}.p\\=1px{padding:1px;}");
  EXPECT_FALSE(fs::exists(at("dist/none.css")));
  EXPECT_EQ(read_text(at("page.html")), injected(".m\\=1px{margin:1px;}"));
  EXPECT_EQ(read_text(at("sub/other.html")), injected(".m\\=1px{margin:1px;}"));
  // `config_.lock` was left unset, so no lock file appears.
  EXPECT_FALSE(fs::exists(lock_path()));
}

TEST_F(BuildTest, ASectionTextThatOptimisesToNothingIsStillWrittenAndInjected) {
  write_text(at("page.html"), HEAD);
  // With no properties the block still has text, `:root[data-theme='dark'] {}`, so the section
  // counts as having content.
  const std::vector<ConfigFsCssCustomProperties> bare{{":root", "theme", "dark", {}}};
  config_.shared = std::vector<ConfigFsShared>{{"dist/bare.css", std::nullopt, bare}};
  config_.critical = std::vector<ConfigFsCritical>{{{"page.html"}, std::nullopt, bare}};
  config_.lock = true;
  // Makes the double return nothing for this block. Whether a section is kept depends on its text
  // before optimisation, so the empty result must still be written, listed in the lock file and
  // injected as an empty block.
  optimizer_.empty_for = "[data-theme='dark'] {}";
  ASSERT_TRUE(build().has_value());
  ASSERT_TRUE(fs::exists(at("dist/bare.css")));
  EXPECT_EQ(read_text(at("dist/bare.css")), "");
  EXPECT_EQ(lock_paths(), std::vector<std::string>{"dist/bare.css"});
  EXPECT_EQ(read_text(at("page.html")), injected(""));
}

TEST_F(BuildTest, ASectionWhoseTextIsEmptyGivesNoOutputAndLeavesItsHtmlAlone) {
  // The page already carries a block from an earlier build. As the critical section comes out
  // empty, even that old block must stay.
  const std::string earlier = injected("old{}");
  write_text(at("page.html"), earlier);
  // The first section has no styles, so it makes no optimiser call. The second has entries that
  // are neither spells nor existing files; they add nothing, but the style part is still optimised
  // as an empty text. The critical section does the same, which gives the two empty strings below.
  config_.shared = std::vector<ConfigFsShared>{
      {"dist/none.css", std::nullopt, std::nullopt},
      {"dist/foreign.css", std::vector<std::string>{"foreign-class", "missing.css"}, std::nullopt},
  };
  config_.critical = std::vector<ConfigFsCritical>{{{"page.html"}, std::vector<std::string>{"foreign-class"}, std::nullopt}};
  NoticeWatch notices;
  ASSERT_TRUE(build().has_value());
  // Only the style parts were optimised (empty); the empty section texts were not.
  EXPECT_EQ(optimizer_.received, (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(notices.added().empty());
  EXPECT_FALSE(fs::exists(at("dist")));
  EXPECT_EQ(read_text(at("page.html")), earlier);
}

TEST_F(BuildTest, AnErrorWhileComputingLeavesTheDiskAsItWas) {
  write_text(at("src/a.html"), "<p class=\"c=red\"></p>");
  write_text(at("page.html"), HEAD);
  write_text(at("old.css"), "old");
  // The lock file names an output that this configuration no longer produces. Both it and
  // `old.css` must come through the failed build unchanged.
  write_text(lock_path(), "{\"paths\": [\"old.css\"]}");
  config_.projects = {{"site", {"src"}, "out", std::nullopt}};
  config_.shared = std::vector<ConfigFsShared>{{"dist/shared.css", std::vector<std::string>{"p=1px"}, std::nullopt}};
  config_.critical = std::vector<ConfigFsCritical>{{{"page.html"}, std::vector<std::string>{"m=1px"}, std::nullopt}};
  config_.lock = true;
  // By this point the project and shared texts have been computed without error, so an early write
  // of either would be visible in the checks below.
  optimizer_.fail_on = "margin";  // only the critical section, the last text computed
  auto result = build();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Invalid input: Failed to parse CSS: rejected");
  EXPECT_FALSE(fs::exists(at("out")));
  EXPECT_FALSE(fs::exists(at("dist")));
  EXPECT_EQ(read_text(at("old.css")), "old");
  EXPECT_EQ(read_text(lock_path()), "{\"paths\": [\"old.css\"]}");
  EXPECT_EQ(read_text(at("page.html")), HEAD);
}

// Shows the order of the writes: project outputs, shared outputs, lock file, HTML pages. Each case
// blocks one step, and the expected flags are true up to that step and false from there on.
TEST_F(BuildTest, TheFirstFailedWriteStopsEveryLaterWrite) {
  struct Case {
    const char* name;
    std::function<void(const BuildTest&)> obstacle;
    ErrorKind kind;
    // out/a.css, out/c.css, dist/one.css, dist/two.css, lock, page1.html, page2.html
    std::vector<bool> done;
  };
  // A directory standing where a file should go makes that write fail. `{` is not valid JSON, so
  // the lock step fails while reading, after both shared outputs are written. A missing
  // `page1.html` fails after the lock file has been updated, and `page2.html` then keeps its old
  // text.
  const std::vector<Case> cases = {
      {"a project output cannot be written",
       [](const BuildTest& t) { fs::create_directories(t.at("out/b.css")); },
       ErrorKind::Io,
       {true, false, false, false, false, false, false}},
      {"a shared output cannot be written",
       [](const BuildTest& t) { fs::create_directories(t.at("dist/one.css")); },
       ErrorKind::Io,
       {true, true, false, false, false, false, false}},
      {"the lock file cannot be read",
       [](const BuildTest& t) { write_text(t.lock_path(), "{"); },
       ErrorKind::Serialization,
       {true, true, true, true, false, false, false}},
      {"an HTML file is missing",
       [](const BuildTest& t) { fs::remove(t.at("page1.html")); },
       ErrorKind::Io,
       {true, true, true, true, true, false, false}},
  };
  config_.projects = {{"site", {"src"}, "out", std::nullopt}};
  config_.shared = std::vector<ConfigFsShared>{{"dist/one.css", std::vector<std::string>{"p=1px"}, std::nullopt},
                                               {"dist/two.css", std::vector<std::string>{"p=2px"}, std::nullopt}};
  config_.critical =
      std::vector<ConfigFsCritical>{{{"page1.html", "page2.html"}, std::vector<std::string>{"m=0"}, std::nullopt}};
  config_.lock = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the outputs and obstacles of the previous case must go
    // first.
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    write_text(at("src/a.html"), "<p class=\"c=red\"></p>");
    write_text(at("src/b.html"), "<p class=\"c=green\"></p>");
    write_text(at("src/c.html"), "<p class=\"c=blue\"></p>");
    write_text(at("page1.html"), HEAD);
    write_text(at("page2.html"), HEAD);
    // Runs after the sources are written, because one obstacle removes a page that was just
    // created.
    c.obstacle(*this);
    // `read_text` gives an empty string for a file that does not exist, so a newly created lock
    // file counts as changed in the comparison below.
    const std::string lock_before = read_text(lock_path());

    auto result = build();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), c.kind) << result.error().message();
    // `dist/one.css` has to be tested as a regular file: in the second case a directory of that
    // name exists, and a plain existence check would count it as written.
    const std::vector<bool> done = {
        fs::is_regular_file(at("out/a.css")),
        fs::exists(at("out/c.css")),
        fs::is_regular_file(at("dist/one.css")),
        fs::exists(at("dist/two.css")),
        read_text(lock_path()) != lock_before,
        read_text(at("page1.html")) == injected(".m\\=0{margin:0;}"),
        read_text(at("page2.html")) == injected(".m\\=0{margin:0;}"),
    };
    EXPECT_EQ(done, c.done);
  }
}

TEST_F(BuildTest, TheLockFileFollowsTheFlagAndListsProjectAndSharedOutputs) {
  write_text(at("src/a.html"), "<p class=\"c=red\"></p>");
  config_.projects = {{"site", {"src"}, "out", std::nullopt}};
  // An absent flag and a false one must behave alike. The lock text is not valid JSON, so a build
  // that read it would fail and one that rewrote it would change it.
  for (const std::optional<bool> flag : {std::optional<bool>{}, std::optional<bool>{false}}) {
    SCOPED_TRACE(flag ? "lock false" : "lock absent");
    write_text(lock_path(), "not json");
    config_.lock = flag;
    ASSERT_TRUE(build().has_value());
    EXPECT_EQ(read_text(lock_path()), "not json");
  }
  // The next builds turn the lock on and would fail on the invalid text, so it has to go first.
  fs::remove(lock_path());

  // `shared` present but empty: nothing to write, and only the project output is listed.
  config_.lock = true;
  config_.shared = std::vector<ConfigFsShared>{};
  ASSERT_TRUE(build().has_value());
  // A project output is listed with the working directory joined to it, while a shared output
  // keeps the path as the configuration spells it.
  EXPECT_EQ(lock_paths(), std::vector<std::string>{at("out/a.css").string()});

  config_.shared = std::vector<ConfigFsShared>{{"dist/s.css", std::vector<std::string>{"p=0"}, std::nullopt}};
  ASSERT_TRUE(build().has_value());
  // The sorted list puts the absolute path first, since `/` comes before `d`. The project output
  // is listed once although this is its second build.
  EXPECT_EQ(lock_paths(), (std::vector<std::string>{at("out/a.css").string(), "dist/s.css"}));
}

TEST_F(BuildTest, OutputDirectoriesSingleOutputsAndTheConfigurationsSpellTables) {
  // A second directory outside the working directory, to show that an absolute output path is used
  // as given.
  TempDir elsewhere;
  write_text(at("default/a.html"), "<p class=\"c=red\"></p>");
  write_text(at("absolute/b.html"), "<p class=\"c=blue\"></p>");
  write_text(at("one/x.html"), "<p class=\"c=red m=0 card\"></p>");
  write_text(at("two.html"), "<p class=\"shared-one c=red p=0\"></p>");
  config_.shared_spells = {"shared-one"};
  // The class `card` stands for the spells listed here, so the page that uses it gets the rule
  // `.card{background-color:white;}`.
  config_.scrolls = ScrollMap{{"card", {"bg-c=white"}}};
  // Without an output directory a project writes to `quorvane/dist`. The third project takes a
  // directory and a single file as input and puts the rules of both into `single/app.css`: `c=red
  // m=0 card` from the first page, then only `p=0` from the second, as `c=red` is already there
  // and `shared-one` is a shared spell.
  config_.projects = {
      {"default", {"default"}, std::nullopt, std::nullopt},
      {"absolute", {"absolute"}, elsewhere.path().string(), std::nullopt},
      {"single", {"one", "two.html"}, "single", "app.css"},
  };
  ASSERT_TRUE(build().has_value());
  EXPECT_EQ(read_text(at("quorvane/dist/a.css")), ".c\\=red{color:red;}");
  EXPECT_EQ(read_text(elsewhere.path() / "b.css"), ".c\\=blue{color:blue;}");
  EXPECT_FALSE(fs::exists(at("absolute")/"b.css"));
  // Two files sharing c=red give one file with that rule once; shared spells are left out.
  EXPECT_EQ(read_text(at("single/app.css")),
            ".c\\=red{color:red;}.m\\=0{margin:0;}.card{background-color:white;}.p\\=0{padding:0;}");
}

TEST(DispatchModeTest, OnlyTheExactModeWordsRunAndOthersTouchNothing) {
  TempDir dir;
  RecordingOptimizer optimizer;
  // Each word differs from an accepted mode by case or a space, is empty, or is no mode at all.
  // The error repeats the word exactly, without trimming.
  for (const std::string_view mode : {"Build", " build", "build ", "", "watch"}) {
    SCOPED_TRACE(std::string(mode));
    auto result = dispatch_mode(mode, dir.path(), optimizer);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(result.error().message(), "Invalid input: " + std::string(mode));
  }
  // None of the rejected modes has left anything behind, so the file found after `init` comes from
  // that call.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  ASSERT_TRUE(dispatch_mode("init", dir.path(), optimizer).has_value());
  EXPECT_TRUE(fs::is_regular_file(testing_support::config_file_in(dir.path())));
  EXPECT_TRUE(optimizer.received.empty());
}

}  // namespace
}  // namespace quorvane
