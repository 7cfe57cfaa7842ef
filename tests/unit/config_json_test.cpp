/*
 * Feeds JSON text straight to read_config_json, with no file involved, and checks either the
 * records it returns or the full text of its error. A large table fixes the wording and position
 * of rejections, and further tests read each record in object form and in array form. The last
 * test ties default_config_json to an exact text and to a fixture on disk, then reads it back. The
 * records stay as written at this stage: patterns are not expanded, scrolls are not resolved and
 * no defaults are filled in.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/config/config_json.hpp"

namespace quorvane {
namespace {

// Returns a fixed phrase when the text is accepted, so that an accepted input can stand in the
// same table as the rejected ones.
std::string read_error(std::string_view text) {
  auto config = read_config_json(text);
  if (config) return "(read without error)";
  return config.error().text();
}

// Configuration texts that must be rejected, with the reader's full error text.
TEST(ConfigJsonTest, RejectsWithTheReaderText) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Where a value has been read in full, the position is that of its last character: in
  // `{"projects": null}` the null spans columns 14 to 17, and 17 is reported. A missing key is
  // noticed only at the closing brace of its record, so the position is that of the brace. Keys
  // are matched by exact case: "ProjectName" is skipped as unknown, and projectName is then
  // missing. Similarly, "Name" beside "name" is not a repeat, and that text is accepted.
  const std::vector<Case> cases = {
      // Required keys, checked at the end of the object in declaration order.
      {R"({})", "missing field `projects` at line 1 column 2"},
      {R"({"projects": [{"ProjectName": "a", "inputPaths": []}]})",
       "missing field `projectName` at line 1 column 52"},
      {R"({"projects": [], "shared": [{"outputPath": "a.css", "cssCustomProperties": [{"cssVariables": {}}]}]})",
       "missing field `dataParam` at line 1 column 96"},
      {R"({"projects": [], "scrolls": [{"spells": [], "name": "s", "extends": null, "Name": 1}]})",
       "(read without error)"},
      // Wrong JSON types, with the value found.
      {R"({"projects": null})", "invalid type: null, expected a sequence at line 1 column 17"},
      {R"({"projects": [], "lock": "yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 30"},
      {R"({"projects": [], "variables": {"a": 4}})", "invalid type: integer `4`, expected a string at line 1 column 37"},
      {R"({"projects": [], "variables": []})", "invalid type: sequence, expected a map at line 1 column 30"},
      {R"({"projects": [], "shared": [{"outputPath": "a", "cssCustomProperties": [{"dataParam": "t", "dataValue": "d", "cssVariables": null}]}]})",
       "invalid type: null, expected a map at line 1 column 129"},
      {R"({"projects": ["main"]})",
       "invalid type: string \"main\", expected struct ConfigFsProjectJSON at line 1 column 20"},
      {R"({"projects": [], "critical": [true]})",
       "invalid type: boolean `true`, expected struct ConfigFsCriticalJSON at line 1 column 34"},
      {R"(3)", "invalid type: integer `3`, expected struct ConfigFsJSON at line 1 column 1"},
      {R"("config")", "invalid type: string \"config\", expected struct ConfigFsJSON at line 1 column 8"},
      {R"({"projects": [], "scrolls": [{"name": "s", "spells": "a"}]})",
       "invalid type: string \"a\", expected a sequence at line 1 column 56"},
      {R"({"projects": [], "scrolls": [{"name": "s", "spells": [1]}]})",
       "invalid type: integer `1`, expected a string at line 1 column 55"},
      {R"({"projects": [], "scrolls": [{"name": {}, "spells": []}]})",
       "invalid type: map, expected a string at line 1 column 38"},
      // A list or an object where a value of another kind belongs is peeked at, not read:
      // the column is that of the character before its bracket.
      {R"({"projects": [], "lock": {"a": 1}})", "invalid type: map, expected a boolean at line 1 column 25"},
      {"{\"projects\": [],\n\"lock\":\n[true]}", "invalid type: sequence, expected a boolean at line 3 column 0"},
      {R"({"projects": {}})", "invalid type: map, expected a sequence at line 1 column 13"},
      {R"({"projects": [], "lock": 1.5e1})", "invalid type: floating point `15.0`, expected a boolean at line 1 column 30"},
      {R"({"projects": "a\"b\n\u0001"})",
       "invalid type: string \"a\\\"b\\n\\u{1}\", expected a sequence at line 1 column 27"},
      {"{\n  \"projects\": [],\n  \"lock\": 1\n}", "invalid type: integer `1`, expected a boolean at line 3 column 11"},
      {"{\"projects\": [], \"lock\": \"\xC3\xA9\"}",
       "invalid type: string \"\xC3\xA9\", expected a boolean at line 1 column 28"},
      // Repeated keys, optional ones included, even when the first was null.
      {R"({"projects": [], "projects": []})", "duplicate field `projects` at line 1 column 27"},
      {R"({"projects": [], "lock": null, "lock": true})", "duplicate field `lock` at line 1 column 37"},
      {R"({"projects": [{"projectName": "a", "inputPaths": [], "outputDirPath": null, "outputDirPath": "d"}]})",
       "duplicate field `outputDirPath` at line 1 column 91"},
      // White space between the repeated key and its colon has been read when the repeat is found.
      {"{\"projects\": [], \"projects\"  \n :[]}", "duplicate field `projects` at line 2 column 1"},
      {R"({"projects": [], "projects" : [1, }]})", "duplicate field `projects` at line 1 column 28"},
      // Array form: exactly one element per key.
      {R"({"projects": [["main", ["src/**"]]]})",
       "invalid length 2, expected struct ConfigFsProjectJSON with 4 elements at line 1 column 34"},
      {R"({"projects": [[]]})", "invalid length 0, expected struct ConfigFsProjectJSON with 4 elements at line 1 column 16"},
      {R"({"projects": [["main", [], null, null, "x"]]})", "trailing characters at line 1 column 40"},
      {R"({"projects": [["main", [], null, null x]]})", "trailing characters at line 1 column 39"},
      {R"({"projects": [["main", [], null, null,]]})", "trailing comma at line 1 column 39"},
      {R"({"projects": [["main", [],]]})", "trailing comma at line 1 column 27"},
      {R"({"projects": [["main" []]]})", "expected `,` or `]` at line 1 column 23"},
      {R"({"projects": [[null, [], null, null]]})", "invalid type: null, expected a string at line 1 column 19"},
      {R"([null, null, null, [], null, null])", "invalid length 6, expected struct ConfigFsJSON with 7 elements at line 1 column 34"},
      {R"([null, null, null, [], null, null, null)", "EOF while parsing a list at line 1 column 39"},
      // Syntax errors, also inside skipped values.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"projects": []} x)", "trailing characters at line 1 column 18"},
      {R"({"projects": []}{})", "trailing characters at line 1 column 17"},
      {R"({"projects": [],})", "trailing comma at line 1 column 17"},
      {R"({"projects": [], "x": [1, }]})", "expected value at line 1 column 27"},
      {R"({"x": {"y": tru}, "projects": []})", "expected ident at line 1 column 16"},
      {R"({"projects" []})", "expected `:` at line 1 column 13"},
      {R"({projects: []})", "key must be a string at line 1 column 2"},
      {R"({"projects": [] "lock": true})", "expected `,` or `}` at line 1 column 17"},
      {R"({"projects": [)", "EOF while parsing a list at line 1 column 14"},
      {R"({"projects": [])", "EOF while parsing an object at line 1 column 15"},
      {R"({"projects": [],)", "EOF while parsing a value at line 1 column 16"},
      {R"({"projects": ["hello)", "EOF while parsing a string at line 1 column 20"},
      {R"({"projects": [], "\q": 1})", "invalid escape at line 1 column 20"},
  };
  for (const auto& c : cases) {
    // Puts the input text into a failure message, since the cases have no names.
    SCOPED_TRACE(c.text);
    // The whole text is compared, so a change in wording, line or column fails the case.
    EXPECT_EQ(read_error(c.text), c.error);
  }
}

// Covers every section once, with keys out of declaration order, nulls, omitted keys and an
// unknown key whose nested value is skipped.
TEST(ConfigJsonTest, ReadsEveryRecordInObjectForm) {
  const auto config = read_config_json(R"({
    "$schema": "s.json",
    "variables": {"a": "1", "b": "x", "a": "2"},
    "scrolls": [{"name": "btn", "spells": ["p=1", "p=1"], "extends": ["base"]}, {"name": "base", "spells": []}],
    "projects": [
      {"inputPaths": ["src/**/*.html"], "projectName": "web", "outputDirPath": "out", "singleOutputFileName": "all.css"},
      {"projectName": "docs", "inputPaths": [], "outputDirPath": null}
    ],
    "shared": [{"outputPath": "shared.css", "styles": ["a.css", "c=red"],
                "cssCustomProperties": [{"dataParam": "theme", "dataValue": "dark", "cssVariables": {"--bg": "#000"}}]}],
    "critical": [{"fileToInlinePaths": ["index.html"], "cssCustomProperties": [
                  {"element": null, "dataParam": "t", "dataValue": "v", "cssVariables": {}},
                  {"element": "body", "dataParam": "t", "dataValue": "w", "cssVariables": {"--x": "1", "--x": "\u00e9"}}]}],
    "lock": true,
    "comment": {"anything": [1, -2.5e-3, true, false, null, "x"]}
  })");
  ASSERT_TRUE(config.has_value()) << config.error().text();
  EXPECT_EQ(config->schema, "s.json");
  // Inside a map a repeated name is allowed and the later value wins: a is "2". This differs from
  // a repeated key of a record, which is an error.
  EXPECT_EQ(*config->variables, (StringMap{{"a", "2"}, {"b", "x"}}));
  ASSERT_EQ(config->scrolls->size(), 2u);
  // Repeated spells in a list are kept, in order.
  EXPECT_EQ((*config->scrolls)[0].spells, (std::vector<std::string>{"p=1", "p=1"}));
  EXPECT_EQ((*config->scrolls)[0].extends, (std::vector<std::string>{"base"}));
  // The second scroll has no "extends" key, which is read as absent, not as an empty list.
  EXPECT_FALSE((*config->scrolls)[1].extends.has_value());
  ASSERT_EQ(config->projects.size(), 2u);
  EXPECT_EQ(config->projects[0].project_name, "web");
  EXPECT_EQ(config->projects[0].input_paths, (std::vector<std::string>{"src/**/*.html"}));
  EXPECT_EQ(config->projects[0].output_dir_path, "out");
  EXPECT_EQ(config->projects[0].single_output_file_name, "all.css");
  EXPECT_EQ(config->projects[1].project_name, "docs");
  // outputDirPath was an explicit null and singleOutputFileName was left out; both read as absent.
  EXPECT_FALSE(config->projects[1].output_dir_path.has_value());
  EXPECT_FALSE(config->projects[1].single_output_file_name.has_value());
  const auto& shared = (*config->shared)[0];
  EXPECT_EQ(shared.output_path, "shared.css");
  EXPECT_EQ(shared.styles, (std::vector<std::string>{"a.css", "c=red"}));
  EXPECT_EQ((*shared.css_custom_properties)[0].css_variables, (StringMap{{"--bg", "#000"}}));
  // A reference into config, valid because config lives until the end of the test. The section
  // holds two blocks, one with a null element and one with a named element.
  const auto& blocks = *(*config->critical)[0].css_custom_properties;
  EXPECT_EQ((*config->critical)[0].file_to_inline_paths, (std::vector<std::string>{"index.html"}));
  EXPECT_FALSE((*config->critical)[0].styles.has_value());
  // The reader leaves a null element absent. The ":root" that takes its place appears only in the
  // configuration that load_config returns.
  EXPECT_FALSE(blocks[0].element.has_value());
  EXPECT_EQ(blocks[1].element, "body");
  EXPECT_EQ(blocks[1].css_variables, (StringMap{{"--x", "\xC3\xA9"}}));
  // Comparing an optional with a plain value is false when it is absent, so this also checks that
  // lock is present.
  EXPECT_EQ(config->lock, true);
}

// A record may be written as an array of its values in declaration order, and nested records may
// be too. The outer order is $schema, variables, scrolls, projects, shared, critical, lock.
TEST(ConfigJsonTest, ArrayFormEqualsObjectForm) {
  // Every position needs a value, so optional fields that are not wanted are given as null. Maps
  // have no array form, so variables and cssVariables remain objects. In the block `[null, "t",
  // "v", {}]` the values are element, dataParam, dataValue and cssVariables.
  const auto from_array = read_config_json(R"([null, {"a": "b"}, [["s", ["p=1"], null]],
      [["main", ["src/**"], null, null]], [["out.css", null, [[null, "t", "v", {}]]]], [[["i.html"], null, null]], null])");
  ASSERT_TRUE(from_array.has_value()) << from_array.error().text();
  EXPECT_EQ(from_array->projects.size(), 1u);
  EXPECT_EQ(from_array->projects[0].project_name, "main");
  EXPECT_EQ(from_array->projects[0].input_paths, (std::vector<std::string>{"src/**"}));
  EXPECT_FALSE(from_array->projects[0].output_dir_path.has_value());
  EXPECT_FALSE(from_array->projects[0].single_output_file_name.has_value());
  EXPECT_EQ((*from_array->scrolls)[0].name, "s");
  // Also proves that the null before it was taken as the element, not skipped: had the values
  // shifted, "t" would not be the dataParam.
  EXPECT_EQ((*(*from_array->shared)[0].css_custom_properties)[0].data_param, "t");
  EXPECT_EQ((*from_array->critical)[0].file_to_inline_paths, (std::vector<std::string>{"i.html"}));
  // The final null stands for lock and the first one for $schema; both leave their field absent.
  EXPECT_FALSE(from_array->lock.has_value());
  EXPECT_FALSE(from_array->schema.has_value());

  // In object form only projects is required, and an empty list is enough for it.
  const auto minimal = read_config_json(R"({"projects": [], "lock": null, "variables": null})");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_TRUE(minimal->projects.empty());
  EXPECT_FALSE(minimal->lock.has_value());
  EXPECT_FALSE(minimal->variables.has_value());
}

TEST(ConfigJsonTest, DefaultConfigurationIsExactAndReadsBack) {
  // The adjacent literals join into one string. It ends at the closing brace with no newline after
  // it, and the optional fields are written out as null instead of being left out.
  const std::string expected =
      "{\n"
      "  \"$schema\": \"../../node_modules/quorvane/schema/quorvane.config.schema.json\",\n"
      "  \"variables\": null,\n"
      "  \"scrolls\": null,\n"
      "  \"projects\": [\n"
      "    {\n"
      "      \"projectName\": \"main\",\n"
      "      \"inputPaths\": [],\n"
      "      \"outputDirPath\": null,\n"
      "      \"singleOutputFileName\": null\n"
      "    }\n"
      "  ],\n"
      "  \"shared\": null,\n"
      "  \"critical\": null,\n"
      "  \"lock\": null\n"
      "}";
  EXPECT_EQ(default_config_json(), expected);

  // The end-to-end schema test validates this copy; it must stay the engine's text.
  std::ifstream fixture(QUORVANE_SOURCE_DIR "/tests/fixtures/default.config.json", std::ios::binary);
  // Without this stop, an unreadable fixture would show up below as a misleading difference from
  // an empty string.
  ASSERT_TRUE(fixture.good());
  // istreambuf_iterator reads raw characters without skipping white space, so the comparison
  // covers indentation too. An editor that adds a final newline to the fixture makes it fail.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fixture), {}), expected);

  // Reading the text back shows that the nulls it spells out, and its $schema key, are accepted by
  // the same reader that loads users' files.
  const auto config = read_config_json(default_config_json());
  ASSERT_TRUE(config.has_value());
  ASSERT_EQ(config->projects.size(), 1u);
  EXPECT_EQ(config->projects[0].project_name, "main");
  EXPECT_TRUE(config->projects[0].input_paths.empty());
}

}  // namespace
}  // namespace quorvane
