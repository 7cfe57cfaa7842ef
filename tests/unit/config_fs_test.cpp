/*
 * Writes configuration files into a temporary working directory, loads them with load_config and
 * checks the resolved ConfigFs. The tests follow a configuration through the load: glob patterns
 * become paths, scrolls take in what they extend, sections fill the shared spell set, and external
 * scroll and variable files are merged last. Each load gets the directory as an argument, and the
 * notices it issues show the order of the steps. Tables of cases cover inheritance and file
 * errors, and generated chains cover depth and the size limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "test_support.hpp"
#include "core/config/config_fs.hpp"

namespace quorvane {
namespace {
namespace fs = std::filesystem;
using testing_support::config_file_in;
using testing_support::NoticeWatch;
using testing_support::TempDir;
using testing_support::write_text;
using Strings = std::vector<std::string>;

// A working directory holding a configuration file, handed to each load as the driver hands
// it down; the process's own directory is another one.
class LoadConfigTest : public ::testing::Test {
 protected:
  const fs::path& wd() const { return dir_.path(); }
  void write_config(std::string_view text) { write_text(config_file_in(wd()), text); }
  Result<ConfigFs> load() { return load_config(wd()); }
  // Writes the text and loads it. A failed load is recorded with EXPECT, not ASSERT, because this
  // function returns a value; the test then goes on with an empty ConfigFs, so callers assert that
  // an optional is present before they read it.
  ConfigFs load_ok(std::string_view text) {
    write_config(text);
    auto config = load();
    EXPECT_TRUE(config.has_value()) << config.error().message();
    return config ? std::move(*config) : ConfigFs{};
  }

  TempDir dir_;
};

TEST_F(LoadConfigTest, ScrollInheritanceAndPrecedence) {
  struct Case {
    std::string name;
    std::string scrolls;  // the "scrolls" value
    // One pair for each name in the resulting map, with its spells in exact order.
    std::vector<std::pair<std::string, Strings>> expected;
  };
  // Inherited spells come first, in the order of "extends", and the scroll's own come last. A name
  // is skipped only while it is being resolved further up the same path, not whenever it was seen
  // before. In the last cycle case, b takes x from a (a's link back to b is skipped), then x and t
  // from top, which reaches a again, then its own y: x, x, t, y.
  const std::vector<Case> cases = {
      {"extends an earlier scroll",
       R"([{"name":"base","spells":["p=1"]},{"name":"card","spells":["m=2"],"extends":["base"]}])",
       {{"base", {"p=1"}}, {"card", {"p=1", "m=2"}}}},
      {"extends a later scroll",
       R"([{"name":"card","spells":["m=2"],"extends":["base"]},{"name":"base","spells":["p=1"]}])",
       {{"base", {"p=1"}}, {"card", {"p=1", "m=2"}}}},
      {"transitive, depth-first, repeats kept",
       R"([{"name":"a","spells":[],"extends":["b","c"]},{"name":"b","spells":["y"],"extends":["d"]},
           {"name":"c","spells":[],"extends":["d"]},{"name":"d","spells":["x"]}])",
       {{"a", {"x", "y", "x"}}, {"b", {"x", "y"}}, {"c", {"x"}}, {"d", {"x"}}}},
      {"a later record of one name wins the map, extends reaches the first",
       R"([{"name":"btn","spells":["p=1"]},{"name":"btn","spells":["p=2"]},
           {"name":"big","spells":["f=2"],"extends":["btn"]}])",
       {{"btn", {"p=2"}}, {"big", {"p=1", "f=2"}}}},
      {"unknown names inherit nothing", R"([{"name":"a","spells":["x"],"extends":["nope","nada"]}])",
       {{"a", {"x"}}}},
      {"a scroll extending itself", R"([{"name":"a","spells":["x"],"extends":["a"]}])", {{"a", {"x"}}}},
      {"a cycle through two scrolls",
       R"([{"name":"a","spells":["x"],"extends":["b"]},{"name":"b","spells":["y"],"extends":["a"]}])",
       {{"a", {"y", "x"}}, {"b", {"x", "y"}}}},
      {"a cycle below the scroll",
       R"([{"name":"top","spells":["t"],"extends":["a"]},{"name":"a","spells":["x"],"extends":["b"]},
           {"name":"b","spells":["y"],"extends":["a","top"]}])",
       {{"top", {"y", "x", "t"}}, {"a", {"t", "y", "x"}}, {"b", {"x", "x", "t", "y"}}}},
      {"the same record reached along two ways is no cycle",
       R"([{"name":"a","spells":[],"extends":["d","d"]},{"name":"d","spells":["x"]}])",
       {{"a", {"x", "x"}}, {"d", {"x"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeWatch notices;
    const ConfigFs config = load_ok(R"({"projects":[],"scrolls":)" + c.scrolls + "}");
    ASSERT_TRUE(config.scrolls.has_value());
    // The size check catches entries that the loop below would not look for. Two records named btn
    // give one entry, so that case expects two names from three records.
    EXPECT_EQ(config.scrolls->size(), c.expected.size());
    for (const auto& [name, spells] : c.expected) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(config.scrolls->contains(name));
      EXPECT_EQ(config.scrolls->at(name), spells);
    }
    // Unknown names and cycles are resolved without a word to the user.
    EXPECT_EQ(notices.added(), Strings{});
  }
}

// An empty object or list, an explicit null and a missing key all load alike, so code that uses
// the result has one form of "none" to handle for these two fields.
TEST_F(LoadConfigTest, EmptyVariablesAndScrollsBecomeAbsent) {
  for (const std::string text : {R"({"projects":[],"variables":{},"scrolls":[]})",
                                 R"({"projects":[],"variables":null,"scrolls":null})", R"({"projects":[]})"}) {
    SCOPED_TRACE(text);
    const ConfigFs config = load_ok(text);
    EXPECT_FALSE(config.variables.has_value());
    EXPECT_FALSE(config.scrolls.has_value());
    EXPECT_FALSE(config.shared.has_value());
    EXPECT_FALSE(config.critical.has_value());
    EXPECT_FALSE(config.lock.has_value());
    EXPECT_TRUE(config.custom_animations.empty());
  }
}

TEST_F(LoadConfigTest, VariablesAreSortedByName) {
  const ConfigFs config =
      load_ok(R"({"projects":[],"variables":{"b":"2","a":"1","B":"3","ab":"4","\u00e9":"5","a":"6"}})");
  ASSERT_TRUE(config.variables.has_value());
  // Byte order: upper case first, a prefix before its extensions, non-ASCII last.
  EXPECT_EQ(*config.variables,
            (Variables{{"B", "3"}, {"a", "6"}, {"ab", "4"}, {"b", "2"}, {"\xC3\xA9", "5"}}));
}

TEST_F(LoadConfigTest, ProjectsAndCriticalSectionsExpandGlobPatterns) {
  // src/c.txt is there to be left out by the *.html patterns, and the two pages at the top level
  // serve the patterns without a directory.
  for (const char* name : {"src/a.html", "src/deep/b.html", "src/c.txt", "index.html", "page.html"}) {
    write_text(wd() / name, "<p></p>");
  }
  NoticeWatch notices;
  // `**` also matches zero directories, so src/a.html is found along with src/deep/b.html. A
  // pattern that matches nothing, such as missing.html, adds no path and no notice, and a
  // malformed one costs a notice but does not fail the load.
  const ConfigFs config = load_ok(R"({
    "projects": [
      {"projectName": "web", "inputPaths": ["src/**/*.html", "missing.html", "src/[a", "index.html", "index.html"],
       "outputDirPath": "out", "singleOutputFileName": "all.css"},
      {"projectName": "abs", "inputPaths": [")" + (wd() / "*.html").native() + R"("]}
    ],
    "critical": [{"fileToInlinePaths": ["*.html", "***"], "cssCustomProperties": [
      {"dataParam": "t", "dataValue": "d", "cssVariables": {"z": "1"}}]}]
  })");
  ASSERT_EQ(config.projects.size(), 2u);
  // Paths follow the order of the patterns and are not made unique: index.html is listed twice in
  // the input and twice here.
  EXPECT_EQ(config.projects[0],
            (ConfigFsProject{"web", {"src/a.html", "src/deep/b.html", "index.html", "index.html"}, "out", "all.css"}));
  // Relative patterns give paths relative to the working directory, while an absolute pattern
  // gives absolute paths.
  EXPECT_EQ(config.projects[1],
            (ConfigFsProject{"abs", {(wd() / "index.html").native(), (wd() / "page.html").native()}, {}, {}}));
  ASSERT_TRUE(config.critical.has_value());
  ASSERT_EQ(config.critical->size(), 1u);
  EXPECT_EQ((*config.critical)[0].file_to_inline_paths, (Strings{"index.html", "page.html"}));
  // Project patterns are expanded before critical ones. Positions count from zero: in `src/[a` the
  // bracket is at 4, and in `***` the third star is at 2.
  EXPECT_EQ(notices.added(),
            (Strings{"Failed to read glob pattern src/[a: Pattern syntax error near position 4: invalid range pattern",
                     "Failed to read glob pattern ***: Pattern syntax error near position 2: wildcards are either "
                     "regular `*` or recursive `**`"}));
}

TEST_F(LoadConfigTest, SectionsCustomPropertiesSharedSpellsAndLock) {
  const ConfigFs config = load_ok(R"({
    "projects": [],
    "shared": [
      {"outputPath": "a.css", "styles": ["c=red", "p=1"],
       "cssCustomProperties": [{"dataParam": "theme", "dataValue": "dark", "cssVariables": {"z": "1", "a": "2"}},
                               {"element": ".box", "dataParam": "x", "dataValue": "y", "cssVariables": {}}]},
      {"outputPath": "b.css"}
    ],
    "critical": [{"fileToInlinePaths": [], "styles": ["p=1", "m=0"]}],
    "lock": true
  })");
  ASSERT_TRUE(config.shared.has_value());
  ASSERT_EQ(config.shared->size(), 2u);
  const ConfigFsShared& first = (*config.shared)[0];
  EXPECT_EQ(first.output_path, "a.css");
  EXPECT_EQ(first.styles, (Strings{"c=red", "p=1"}));
  ASSERT_TRUE(first.css_custom_properties.has_value());
  // The first block names no element and gets ":root"; the second keeps its own ".box" and may
  // have no variables at all.
  EXPECT_EQ(*first.css_custom_properties,
            (std::vector<ConfigFsCssCustomProperties>{{":root", "theme", "dark", {{"a", "2"}, {"z", "1"}}},
                                                      {".box", "x", "y", {}}}));
  // Missing lists stay absent here and do not turn into empty ones.
  EXPECT_EQ((*config.shared)[1], (ConfigFsShared{"b.css", std::nullopt, std::nullopt}));
  ASSERT_TRUE(config.critical.has_value());
  EXPECT_EQ((*config.critical)[0], (ConfigFsCritical{{}, Strings{"p=1", "m=0"}, std::nullopt}));
  // The set gathers the styles of shared and critical sections together, so p=1, used in both, is
  // held once.
  EXPECT_EQ(config.shared_spells, (SharedSpellSet{"c=red", "p=1", "m=0"}));
  EXPECT_EQ(config.lock, true);

  // Unlike variables and scrolls, empty shared and critical lists stay present, and a lock of
  // false differs from no lock.
  const ConfigFs empty = load_ok(R"({"projects":[],"shared":[],"critical":[],"lock":false})");
  EXPECT_EQ(empty.shared, std::vector<ConfigFsShared>{});
  EXPECT_EQ(empty.critical, std::vector<ConfigFsCritical>{});
  EXPECT_EQ(empty.lock, false);
}

// A scroll reached along two ways contributes twice, so scrolls that each extend the next
// one twice double the inheritance per level. Past a fixed bound the load fails.
TEST_F(LoadConfigTest, LongChainsInheritEveryEarlierLink) {
  // Link i extends link i - 1; the chain is listed backwards, so look-ups go the whole way.
  constexpr int links = 3000;
  std::string scrolls = "[";
  // Counts down, so s2999 is written first and each scroll extends one that comes after it in the
  // text.
  for (int i = links - 1; i >= 0; --i) {
    // Doubled braces are fmt's escape for literal ones. The last placeholder takes the "extends"
    // part, which s0, the end of the chain, does not have.
    scrolls += fmt::format(R"({{"name":"s{}","spells":["p={}"]{}}})", i, i,
                           i == 0 ? "" : fmt::format(R"(,"extends":["s{}"])", i - 1));
    scrolls += i == 0 ? "]" : ",";
  }
  const ConfigFs config = load_ok(R"({"projects":[],"scrolls":)" + scrolls + "}");
  ASSERT_TRUE(config.scrolls.has_value());
  ASSERT_EQ(config.scrolls->size(), static_cast<std::size_t>(links));
  // A sample is enough: comparing the lists of all 3000 links would mean about 4.5 million spells.
  for (const int link : {0, 1, 1234, links - 1}) {
    SCOPED_TRACE(link);
    const Strings& spells = config.scrolls->at(fmt::format("s{}", link));
    // Link i holds its own spell and one from each of the i links below it, so s1234 has 1235.
    ASSERT_EQ(spells.size(), static_cast<std::size_t>(link + 1));
    // The farthest ancestor comes first, so the spell at index i is p=i.
    for (int i = 0; i <= link; ++i) ASSERT_EQ(spells[static_cast<std::size_t>(i)], fmt::format("p={}", i));
  }
}

TEST_F(LoadConfigTest, InheritanceSizeIsBounded) {
  // Builds levels + 1 scrolls, each but the last extending the next one twice. With one level and
  // spells, s0 extends s1 twice and s1 holds c=red, so s0 resolves to c=red, c=red, p=0.
  const auto doubling_chain = [](int levels, bool with_spells) {
    std::string scrolls = "[";
    for (int i = 0; i < levels; ++i) {
      // Each of these records ends with a comma, which is valid only because the closing record is
      // always appended after the loop.
      scrolls += fmt::format(R"({{"name":"s{}","spells":[{}],"extends":["s{}","s{}"]}},)", i,
                             with_spells ? fmt::format("\"p={}\"", i) : "", i + 1, i + 1);
    }
    return scrolls + fmt::format(R"({{"name":"s{}","spells":["c=red"]}}])", levels);
  };
  struct Case {
    std::string name;
    std::string scrolls;
  };
  // Thirty levels would inherit 2^30 spells; without spells the walk alone would never end.
  const std::vector<Case> cases = {
      {"spells on every level", doubling_chain(30, true)},
      {"no spells but the last level's", doubling_chain(30, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_config(R"({"projects":[],"scrolls":)" + c.scrolls + "}");
    auto config = load();
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().kind(), ErrorKind::InvalidInput);
    // The limit counts scrolls visited as well as spells, which is what stops the chain whose
    // middle levels have none. The detail is the error text without the prefix that message() puts
    // before it.
    EXPECT_EQ(config.error().detail(), "Scroll 's0' inherits more than 10000 spells and scrolls");
  }

  // Eight levels inherit 2 + 4 + ... + 256 spells: well within the bound.
  const ConfigFs config = load_ok(R"({"projects":[],"scrolls":)" + doubling_chain(8, true) + "}");
  ASSERT_TRUE(config.scrolls.has_value());
  // Each level doubles the list below it and adds one spell: 1, 3, 7 and so on up to 511 after
  // eight levels, of which 510 are inherited.
  EXPECT_EQ(config.scrolls->at("s0").size(), 511u);
  // The deepest scroll's spell leads, and s0's own closes the list.
  EXPECT_EQ(config.scrolls->at("s0").front(), "c=red");
  EXPECT_EQ(config.scrolls->at("s0").back(), "p=0");
}

TEST_F(LoadConfigTest, FileErrors) {
  struct Case {
    std::string name;
    // Kept apart from an empty text, which is a file that exists but fails to parse.
    std::optional<std::string> text;  // none: no configuration file
    ErrorKind kind;
  };
  // Called directly, load_config reports a missing file as Io and does not create it. Parse
  // failures keep the Serialization kind here, whereas get_or_create_config returns them as
  // InvalidInput.
  const std::vector<Case> cases = {
      {"missing file", std::nullopt, ErrorKind::Io},
      {"not UTF-8", std::string("{\"projects\":[\"\xFF\"]}"), ErrorKind::Io},
      {"empty", "", ErrorKind::Serialization},
      {"white space only", " \n\t ", ErrorKind::Serialization},
      {"syntax error", R"({"projects": [}")", ErrorKind::Serialization},
      {"missing projects", "{}", ErrorKind::Serialization},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case wrote, so that the case without text really has no file.
    // Removing a file that does not exist is no error.
    fs::remove(config_file_in(wd()));
    if (c.text) write_config(*c.text);
    auto config = load();
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().kind(), c.kind) << config.error().message();
  }
  // Loads the file left by the last case, `{}`. A case added after it would change this result.
  EXPECT_EQ(load().error().message(),
            "Serialization/Deserialization error: missing field `projects` at line 1 column 2");
}

TEST_F(LoadConfigTest, NoticesFollowTheStepOrder) {
  write_text(wd() / "quorvane/animations/notes.txt", "x");
  write_text(wd() / "quorvane/config/quorvane.ui.scrolls.json", R"({"scrolls":[]})");
  write_text(wd() / "quorvane/config/quorvane.ui.variables.json", R"({"variables":{"v":"1"}})");
  NoticeWatch notices;
  // The own scroll list is empty, as is the external one, so the scrolls file is reported as
  // loaded but not as merged.
  const ConfigFs config = load_ok(R"({"projects":[{"projectName":"p","inputPaths":["[x"]}],"scrolls":[]})");
  EXPECT_EQ(notices.added(),
            (Strings{"Failed to read glob pattern [x: Pattern syntax error near position 0: invalid range pattern",
                     "Only CSS files are supported in the 'animations' directory. Skipping non-CSS file: " +
                         (wd() / "quorvane/animations/notes.txt").native() + ".",
                     "Loaded external scrolls from 'quorvane.ui.scrolls.json'",
                     "Loaded external variables from 'quorvane.ui.variables.json'",
                     "External variable files were merged with configuration"}));
  // Loading an empty external list does not make the field present.
  EXPECT_FALSE(config.scrolls.has_value());
  // The configuration file has no variables of its own, so the external ones alone make the field
  // present.
  EXPECT_EQ(config.variables, (Variables{{"v", "1"}}));
}

// Inheritance is resolved from the configuration file alone, before the external files are
// merged: a scroll cannot extend one that only an external file defines, and the file's own
// scroll of a name wins over an external one.
TEST_F(LoadConfigTest, ExternalScrollsComeAfterInheritanceAndLoseToTheFile) {
  write_text(wd() / "quorvane/config/quorvane.ui.scrolls.json",
             R"({"scrolls":[{"name":"btn","spells":["p=9"]},{"name":"card","spells":["ext"]},
                            {"name":"box","spells":["b=1"],"extends":["card"]}]})");
  write_text(wd() / "quorvane/config/quorvane.ui.variables.json", R"({"variables":{"a":"ext","z":"ext"}})");
  NoticeWatch notices;
  // card extends btn, a name that only the external file defines at this point.
  const ConfigFs config = load_ok(R"({"projects":[],"variables":{"a":"own","m":"own"},
      "scrolls":[{"name":"card","spells":["m=2"],"extends":["btn"]}]})");
  ASSERT_TRUE(config.scrolls.has_value());
  // The own card keeps just m=2: it gets nothing from btn and is not replaced by the external
  // card. The external box keeps just b=1, so its "extends" is not followed either.
  EXPECT_EQ(*config.scrolls, (ScrollMap{{"card", {"m=2"}}, {"btn", {"p=9"}}, {"box", {"b=1"}}}));
  // The merge goes name by name: a is defined on both sides and keeps "own", while z is added from
  // outside.
  EXPECT_EQ(config.variables, (Variables{{"a", "own"}, {"m", "own"}, {"z", "ext"}}));
  // Each kind of file is loaded and merged before the next begins, scrolls ahead of variables.
  EXPECT_EQ(notices.added(), (Strings{"Loaded external scrolls from 'quorvane.ui.scrolls.json'",
                                      "External scroll files were merged with configuration",
                                      "Loaded external variables from 'quorvane.ui.variables.json'",
                                      "External variable files were merged with configuration"}));
}

}  // namespace
}  // namespace quorvane
