/*
 * Drives the loaders of custom animations, external scrolls and external variables over real
 * temporary directories, checking the returned values, the notices raised during the call and, for
 * animations, whether the directory survives. Tests that compare notices start a NoticeWatch just
 * before the call under test, so that just the notices added from then on count. A scroll or
 * variables file that cannot be read or parsed becomes a notice and the merge still succeeds,
 * whereas a bad animation file ends that load with an Io error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "core/config/external_files.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::NoticeWatch;
using testing_support::TempDir;
using testing_support::write_text;
using Strings = std::vector<std::string>;

// The notice carries the full path, so the argument has to be built from the same working
// directory that the loader was given.
std::string skipped_directory(const fs::path& p) {
  return "Only files are supported in the 'animations' directory. Skipping directory: " + p.native() + ".";
}
std::string skipped_non_css(const fs::path& p) {
  return "Only CSS files are supported in the 'animations' directory. Skipping non-CSS file: " + p.native() + ".";
}
// Also used by the second load below, as the one notice that must not come back.
constexpr const char* REMOVED =
    "No custom animations were found in the 'animations' directory. Deleted unnecessary 'animations' directory";

TEST(CustomAnimationsTest, AnimationsDirectoryCases) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& animations)> setup;  // none of them: no directory
    // The key is the file name without its final ".css", and the value is the file's whole text.
    CustomAnimations expected;
    std::function<Strings(const fs::path& animations)> notices;  // in any order: the OS lists them
    bool directory_stays;
  };
  // Removal needs a directory without any entries. One that holds just an empty subdirectory loads
  // nothing as well, yet it stays, because deleting it would take the user's entry along.
  const std::vector<Case> cases = {
      {"no directory", nullptr, {}, [](const fs::path&) { return Strings{}; }, false},
      {"empty directory is removed", [](const fs::path& a) { fs::create_directories(a); }, {},
       [](const fs::path&) { return Strings{REMOVED}; }, false},
      {"css files, other files and a directory",
       [](const fs::path& a) {
         write_text(a / "fade.css", ".QUORVANE_CSS_ANIMATION{} @keyframes fade{}");
         write_text(a / "notes.txt", "x");
         // A subdirectory is reported and skipped, not searched, and it does not stop the CSS file
         // beside it from loading.
         fs::create_directories(a / "sub");
       },
       {{"fade", ".QUORVANE_CSS_ANIMATION{} @keyframes fade{}"}},
       [](const fs::path& a) { return Strings{skipped_directory(a / "sub"), skipped_non_css(a / "notes.txt")}; },
       true},
      {"extensions",
       [](const fs::path& a) {
         // The extension is compared with case, so FADE.CSS counts as a non-CSS file and gets a
         // notice.
         write_text(a / "FADE.CSS", "x");
         // A name without an extension is passed over silently, and so is ".css", whose leading
         // dot starts a hidden name and not an extension.
         write_text(a / "README", "x");
         write_text(a / ".css", "x");
         // The extension begins at the last dot, so the key keeps the earlier part: "x.min.css"
         // gives "x.min", and "..css" gives ".".
         write_text(a / "x.min.css", "min");
         write_text(a / "..css", "dot");
         // A final dot makes an empty extension, which still counts as one that is not CSS, so
         // this file gets a notice where README gets none.
         write_text(a / "trail.", "x");
       },
       {{"x.min", "min"}, {".", "dot"}},
       [](const fs::path& a) { return Strings{skipped_non_css(a / "FADE.CSS"), skipped_non_css(a / "trail.")}; },
       true},
      {"only an empty subdirectory", [](const fs::path& a) { fs::create_directories(a / "inner"); }, {},
       [](const fs::path& a) { return Strings{skipped_directory(a / "inner")}; }, true},
      {"links: to a file, to a directory, broken",
       [](const fs::path& a) {
         write_text(a / "real.css", "r");
         // The target is relative to the link's own directory. The link is followed, so the same
         // text loads a second time under the name "alias".
         fs::create_symlink("real.css", a / "alias.css");
         fs::create_directory_symlink("..", a / "up.css");
         // A link without a target is not a regular file, so it is reported with the directory
         // notice, just like up.css, which leads to the parent directory.
         fs::create_symlink("nowhere.css", a / "broken.css");
       },
       {{"real", "r"}, {"alias", "r"}},
       [](const fs::path& a) { return Strings{skipped_directory(a / "broken.css"), skipped_directory(a / "up.css")}; },
       true},
      {"a name that is not UTF-8 is passed over",
       [](const fs::path& a) {
         // The byte 0xFF cannot occur in UTF-8. The file is dropped for its name although its text
         // is valid, and without a notice.
         write_text(a / std::string("bad\xFF.css"), "x");
         write_text(a / "ok.css", "y");
       },
       {{"ok", "y"}}, [](const fs::path&) { return Strings{}; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The configuration directory exists beforehand, so "no directory" means that just animations
    // is missing and not the whole base.
    fs::create_directories(dir.path() / "quorvane/config");
    const fs::path animations = dir.path() / "quorvane/animations";
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (c.setup) c.setup(animations);
    NoticeWatch notices;
    auto loaded = load_custom_animations(dir.path());
    // Stops the test before the result is dereferenced, and prints the reason for the failure.
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    EXPECT_EQ(*loaded, c.expected);
    Strings added = notices.added();
    Strings expected = c.notices(animations);
    // Both lists are sorted, which removes the listing order from the comparison while a missing
    // or doubled notice still shows.
    std::sort(added.begin(), added.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(added, expected);
    EXPECT_EQ(fs::exists(animations), c.directory_stays);

    // A second load finds the same, and no removal again.
    NoticeWatch again;
    auto second = load_custom_animations(dir.path());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, c.expected);
    // Notices about skipped entries may be raised again by the second load, so just the removal
    // notice is ruled out.
    for (const auto& notice : again.added()) EXPECT_NE(notice, REMOVED);
  }
}

// Unlike a skipped entry, these failures give no partial result: the load returns an Io error even
// when other files could be read.
TEST(CustomAnimationsTest, FailuresEndTheLoad) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& animations)> setup;
  };
  // Three ways to fail: text that is not UTF-8, an animations path that exists but cannot be
  // listed, and a bad file among good ones.
  const std::vector<Case> cases = {
      {"a css file that is not UTF-8", [](const fs::path& a) { write_text(a / "bad.css", "\xFF\xFE"); }},
      {"a regular file named animations", [](const fs::path& a) { write_text(a, "x"); }},
      {"after good entries", [](const fs::path& a) {
         write_text(a / "ok.css", "x");
         write_text(a / "notes.txt", "x");
         // These two bytes are an overlong form of "/", which UTF-8 forbids. They look like a lead
         // byte and a continuation byte, so a check of the bit patterns alone would accept them.
         write_text(a / "worse.css", "\xC0\xAF");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path() / "quorvane/config");
    c.setup(dir.path() / "quorvane/animations");
    auto loaded = load_custom_animations(dir.path());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Io);
  }
}

// A working directory with quorvane/config, for the external scroll and variable files.
class ExternalFilesTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so tests do not see each other's files.
  void SetUp() override { fs::create_directories(config_dir()); }
  fs::path config_dir() const { return dir_.path() / "quorvane/config"; }
  // The name is joined as raw bytes, which lets a case use a file name that is not UTF-8.
  void file(std::string_view name, std::string_view text) { write_text(config_dir() / name, text); }

  TempDir dir_;
};

// Precedence runs from the configured scrolls to the files in name order, and within a file from
// first to last. The "ui" file is written first here but read second, so "x" comes from the "a"
// file.
TEST_F(ExternalFilesTest, ScrollFilesMergeFirstDefinitionWins) {
  // Entries without a string name or without spells are dropped, and so is the bare "text". Inside
  // "btn" the number 5 is skipped while both strings stay, and "empty" counts as a definition
  // although its list has no items.
  file("quorvane.ui.scrolls.json", R"({"scrolls":[{"name":"btn","spells":["p=1",5,"m=2"]},
      {"name":"card","spells":["m=1"],"extends":["btn"]}, {"name":"x","spells":["from-ui"]},
      {"name":"nospells"}, {"name":7,"spells":[]}, "text", {"name":"empty","spells":[]}]})");
  // The second "x" loses to the first one in the same file, and "cfg" loses to the configured
  // definition of that name.
  file("quorvane.a.scrolls.json", R"({"scrolls":[{"name":"x","spells":["from-a"]},{"name":"x","spells":["again"]},
      {"name":"cfg","spells":["external"]}]})");
  NoticeWatch notices;
  auto merged = merge_external_scrolls(dir_.path(), ScrollMap{{"cfg", {"own"}}});
  ASSERT_TRUE(merged.has_value());
  // Two layers are checked: the outer result says whether the merge succeeded, the inner optional
  // whether there are any scrolls.
  ASSERT_TRUE(merged->has_value());
  EXPECT_EQ(**merged, (ScrollMap{{"cfg", {"own"}},
                                 {"x", {"from-a"}},
                                 {"btn", {"p=1", "m=2"}},
                                 {"card", {"m=1"}},  // extends has no effect here
                                 {"empty", {}}}));
  // The order is compared as well, which pins the reading order of the files and places the merge
  // notice last.
  EXPECT_EQ(notices.added(), (Strings{"Loaded external scrolls from 'quorvane.a.scrolls.json'",
                                      "Loaded external scrolls from 'quorvane.ui.scrolls.json'",
                                      "External scroll files were merged with configuration"}));
}

TEST_F(ExternalFilesTest, ScrollFileShapesAndFailures) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // name, text; empty text: a directory
    std::optional<ScrollMap> configured;
    // An absent value means that there are no scrolls at all; the merge returns this and not an
    // empty map when nothing was configured or found.
    std::optional<ScrollMap> expected;
    Strings notices;
  };
  // A file with no "scrolls" array is ignored without a notice, while an empty array counts as
  // loaded. The final merge notice needs a loaded file and a result with scrolls in it: the empty
  // array alone gives one notice, and with "a" configured it gives two.
  const std::vector<Case> cases = {
      {"no files", {}, std::nullopt, std::nullopt, {}},
      {"no files, configured scrolls kept", {}, ScrollMap{{"a", {"x"}}}, ScrollMap{{"a", {"x"}}}, {}},
      {"a misspelt member adds no notice", {{"quorvane.m.scrolls.json", R"({"scroll":[]})"}}, std::nullopt,
       std::nullopt, {}},
      {"scrolls not an array", {{"quorvane.m.scrolls.json", R"({"scrolls":{}})"}}, std::nullopt, std::nullopt, {}},
      {"a document that is an array", {{"quorvane.m.scrolls.json", R"([1])"}}, std::nullopt, std::nullopt, {}},
      {"an empty array, nothing configured", {{"quorvane.e.scrolls.json", R"({"scrolls":[]})"}}, std::nullopt,
       std::nullopt, {"Loaded external scrolls from 'quorvane.e.scrolls.json'"}},
      {"an empty array, scrolls configured",
       {{"quorvane.e.scrolls.json", R"({"scrolls":[]})"}},
       ScrollMap{{"a", {}}},
       ScrollMap{{"a", {}}},
       {"Loaded external scrolls from 'quorvane.e.scrolls.json'",
        "External scroll files were merged with configuration"}},
      {"a directory, a parse failure, then a good file",
       {{"quorvane.a.scrolls.json", ""},
        {"quorvane.b.scrolls.json", R"({"scrolls": [})"},
        {"quorvane.c.scrolls.json", R"({"scrolls":[{"name":"ok","spells":["p=1"]}]})"}},
       std::nullopt,
       ScrollMap{{"ok", {"p=1"}}},
       {"Failed to read external scroll file 'quorvane.a.scrolls.json': Is a directory (os error 21)",
        "Failed to parse external scroll file 'quorvane.b.scrolls.json': ",  // the reader's text follows
        "Loaded external scrolls from 'quorvane.c.scrolls.json'",
        "External scroll files were merged with configuration"}},
      {"a file that is not UTF-8",
       {{"quorvane.u.scrolls.json", "{\"scrolls\":[\"\xFF\"]}"}},
       std::nullopt,
       std::nullopt,
       {"Failed to read external scroll file 'quorvane.u.scrolls.json': stream did not contain valid UTF-8"}},
      {"a name that is not UTF-8 is passed over",
       {{"quorvane.\xFF.scrolls.json", R"({"scrolls":[{"name":"a","spells":[]}]})"}},
       std::nullopt,
       std::nullopt,
       {}},
      {"names that do not fit the pattern",
       {{"quorvane.scrolls.json", R"({"scrolls":[{"name":"a","spells":[]}]})"},
        {"other.x.scrolls.json", R"({"scrolls":[{"name":"a","spells":[]}]})"},
        {"quorvane.x.scrolls.json.bak", R"({"scrolls":[{"name":"a","spells":[]}]})"}},
       std::nullopt,
       std::nullopt,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the fixture's directory, so it is emptied first; otherwise files from an
    // earlier case would be merged into this one.
    fs::remove_all(config_dir());
    fs::create_directories(config_dir());
    for (const auto& [name, text] : c.files) {
      if (text.empty()) {
        fs::create_directories(config_dir() / name);
      } else {
        file(name, text);
      }
    }
    NoticeWatch notices;
    auto merged = merge_external_scrolls(dir_.path(), c.configured);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(*merged, c.expected);
    const Strings added = notices.added();
    // The sizes must agree before the loop, which indexes the expected list by positions of the
    // actual one.
    ASSERT_EQ(added.size(), c.notices.size()) << ::testing::PrintToString(added);
    for (std::size_t i = 0; i < added.size(); ++i) {
      EXPECT_TRUE(added[i].starts_with(c.notices[i])) << added[i];
      // An expected text that ends in ": " is just a prefix, because the JSON reader's wording
      // follows it. For those the notice must also carry a position; the others are compared
      // whole.
      if (c.notices[i].ends_with(": ")) {
        EXPECT_NE(added[i].find(" at line "), std::string::npos) << added[i];
      } else {
        EXPECT_EQ(added[i], c.notices[i]);
      }
    }
  }
}

// Follows the scroll merge, with the added rule that the result comes back sorted by name.
TEST_F(ExternalFilesTest, VariableFilesMergeAndSort) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<Variables> configured;
    std::optional<Variables> expected;
    Strings notices;
  };
  // In the first row the configured "b" keeps "2" against the file's "9", and the number "c" and
  // the null "n" are dropped. The sort puts capitals first, giving B, Z, m. With no files, an
  // empty configured list still turns into an absent result.
  const std::vector<Case> cases = {
      {"configured names win, members of other kinds skipped",
       {{"quorvane.x.variables.json", R"({"variables":{"c":3,"b":"9","a":"1","n":null}})"}},
       Variables{{"b", "2"}},
       Variables{{"a", "1"}, {"b", "2"}},
       {"Loaded external variables from 'quorvane.x.variables.json'",
        "External variable files were merged with configuration"}},
      {"the earlier file wins, the result is sorted",
       {{"quorvane.b.variables.json", R"({"variables":{"Z":"b","m":"b"}})"},
        {"quorvane.a.variables.json", R"({"variables":{"m":"a","B":"a"}})"}},
       std::nullopt,
       Variables{{"B", "a"}, {"Z", "b"}, {"m", "a"}},
       {"Loaded external variables from 'quorvane.a.variables.json'",
        "Loaded external variables from 'quorvane.b.variables.json'",
        "External variable files were merged with configuration"}},
      {"an empty object and nothing configured",
       {{"quorvane.e.variables.json", R"({"variables":{}})"}},
       std::nullopt,
       std::nullopt,
       {"Loaded external variables from 'quorvane.e.variables.json'"}},
      {"an empty configured list becomes absent", {}, Variables{}, std::nullopt, {}},
      {"variables not an object", {{"quorvane.e.variables.json", R"({"variables":[]})"}}, Variables{{"a", "1"}},
       Variables{{"a", "1"}}, {}},
      {"a directory",
       {{"quorvane.d.variables.json", ""}},
       std::nullopt,
       std::nullopt,
       {"Failed to read external variables file 'quorvane.d.variables.json': Is a directory (os error 21)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left in the shared directory.
    fs::remove_all(config_dir());
    fs::create_directories(config_dir());
    for (const auto& [name, text] : c.files) {
      if (text.empty()) {
        fs::create_directories(config_dir() / name);
      } else {
        file(name, text);
      }
    }
    NoticeWatch notices;
    auto merged = merge_external_variables(dir_.path(), c.configured);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(*merged, c.expected);
    // Compared without sorting, since files are read in name order whatever order they were
    // created in.
    EXPECT_EQ(notices.added(), c.notices);
  }
}

TEST_F(ExternalFilesTest, VariableParseFailureIsANotice) {
  file("quorvane.p.variables.json", R"({"variables": {"a": }})");
  NoticeWatch notices;
  auto merged = merge_external_variables(dir_.path(), std::nullopt);
  // A parse failure does not fail the merge: the outer result holds a value, and the optional
  // inside it is empty.
  ASSERT_TRUE(merged.has_value());
  EXPECT_FALSE(merged->has_value());
  const Strings added = notices.added();
  ASSERT_EQ(added.size(), 1u);
  // Just the start is compared, because the rest is the JSON reader's own wording.
  EXPECT_TRUE(added[0].starts_with("Failed to parse external variables file 'quorvane.p.variables.json': "))
      << added[0];
}

// The working directory has to be taken literally. Read as a glob pattern, "[v2]" would match a
// single "v" or "2", and the files below it would not be found.
TEST(ExternalFilesPlacesTest, AWorkingDirectoryWithPatternCharactersIsAPlace) {
  TempDir dir;
  const fs::path wd = dir.path() / "site [v2] *?";
  // Nothing creates the directories beforehand, so this relies on write_text making the missing
  // parents.
  write_text(wd / "quorvane/config/quorvane.ui.scrolls.json", R"({"scrolls":[{"name":"a","spells":["p=1"]}]})");
  write_text(wd / "quorvane/config/quorvane.ui.variables.json", R"({"variables":{"v":"1"}})");
  auto scrolls = merge_external_scrolls(wd, std::nullopt);
  ASSERT_TRUE(scrolls.has_value());
  EXPECT_EQ(*scrolls, (ScrollMap{{"a", {"p=1"}}}));
  auto variables = merge_external_variables(wd, std::nullopt);
  ASSERT_TRUE(variables.has_value());
  EXPECT_EQ(*variables, (Variables{{"v", "1"}}));
}

// Covers both states of the base directory: missing, where it is created with a notice, and
// blocked by a regular file of the same name.
TEST(ExternalFilesPlacesTest, MissingBaseDirectoryIsCreatedAndAFileInItsWayFails) {
  TempDir dir;
  NoticeWatch notices;
  auto scrolls = merge_external_scrolls(dir.path(), std::nullopt);
  ASSERT_TRUE(scrolls.has_value());
  EXPECT_TRUE(fs::is_directory(dir.path() / "quorvane/config"));
  // Just the creation is announced; the new configuration directory adds no notice about loaded
  // scrolls.
  EXPECT_EQ(notices.added(), Strings{"Configuration and directories created successfully at `./quorvane`."});

  TempDir blocked;
  fs::create_directories(blocked.path() / "x");
  write_text(blocked.path() / "x" / "quorvane", "a file");
  // The base "exists" (a file), so it is used; nothing below it can be listed.
  auto none = merge_external_variables(blocked.path() / "x", std::nullopt);
  // A base that cannot be listed counts as one without variable files, so the merge succeeds with
  // nothing in it.
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  // This working directory lies below a regular file, so nothing can be looked up or created in
  // it, and the load reports the error.
  auto failed = load_custom_animations(blocked.path() / "x" / "quorvane" / "deeper");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace quorvane
