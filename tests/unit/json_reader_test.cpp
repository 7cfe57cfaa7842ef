/*
 * Feeds JSON texts to two readers and compares decoded values or complete error texts, including
 * line and column. parse_json_value builds a generic value and shows syntax, escape and nesting
 * rules. read_config_json reads a configuration record, which is how the tests reach type errors
 * and members that are skipped. The last test goes the other way and compares the exact indented
 * output of JsonWriter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/config_json.hpp"
#include "platform/json/json_value.hpp"
#include "platform/json/json_writer.hpp"

namespace quorvane {
namespace {

// Success gives a fixed text that matches no expected error, so a document accepted by mistake
// fails the comparison with a readable message.
std::string value_error(std::string_view text) {
  auto value = parse_json_value(text);
  if (value) return "(read without error)";
  return value.error().text();
}

TEST(JsonReaderTest, DecodesStringEscapesAndSurrogatePairs) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  const std::vector<Case> cases = {
      {R"("plain")", "plain"},
      {R"("q\"b\\s\/")", "q\"b\\s/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u00e9\u00E9\u0000")", std::string("\xC3\xA9\xC3\xA9\0", 5)},
      {R"("\u20ac")", "\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"raw \xF0\x9F\x98\x80 \xC3\xA9\"", "raw \xF0\x9F\x98\x80 \xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = parse_json_value(c.text);
    ASSERT_TRUE(value.has_value()) << value.error().text();
    ASSERT_TRUE(value->is_string());
    EXPECT_EQ(value->as_string(), c.decoded);
  }
}

TEST(JsonReaderTest, RejectsMalformedDocuments) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Strings.
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 6"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {R"("abc\)", "EOF while parsing a string at line 1 column 5"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"("\ude00")", "lone trailing surrogate in hex escape at line 1 column 7"},
      {R"("\ud83d")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud83dx")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud83d\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\ud83d\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      // Numbers and words.
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trUe", "expected ident at line 1 column 3"},
      {"nulL", "expected ident at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      // Containers.
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({1: 2})", "key must be a string at line 1 column 2"},
      {R"({"a":1,2:3})", "key must be a string at line 1 column 8"},
      {"{}\n\n  ]", "trailing characters at line 3 column 3"},
      {"\r\n", "EOF while parsing a value at line 2 column 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_error(c.text), c.error);
  }
}

// The value found in a wrong place is shown by kind and value: integers as integers
// when they fit 64 bits, everything else as floating point in its shortest digits, plain
// from 1e-5 up to below 1e16 and with an exponent outside that range.
TEST(JsonReaderTest, DescribesTheValueFoundInTypeErrors) {
  struct Case {
    std::string value;
    std::string found;
    bool as_name = false;  // read where a project name (a string) is expected, else as `lock`
  };
  // 18446744073709551615 is the largest unsigned 64-bit integer; one more turns into floating
  // point. "-0" is floating point too, since an integer cannot keep the sign of zero, and "1e3" is
  // because of its exponent. "1e-400" underflows quietly to 0.0, unlike 1e400, which
  // parse_json_value refuses as out of range. The value false is read as a project name because it
  // would be valid for the lock member.
  const std::vector<Case> cases = {
      {"0", "integer `0`"},
      {"-12", "integer `-12`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {"-0", "floating point `-0.0`"},
      {"1.5", "floating point `1.5`"},
      {"1e3", "floating point `1000.0`"},
      {"2.50E-7", "floating point `2.5e-7`"},
      {"0.00001", "floating point `0.00001`"},
      {"0.000012", "floating point `0.000012`"},
      {"1e-6", "floating point `1e-6`"},
      {"123.456e1", "floating point `1234.56`"},
      {"1e15", "floating point `1000000000000000.0`"},
      {"1e16", "floating point `1e16`"},
      {"-1.5e300", "floating point `-1.5e300`"},
      {"0.0", "floating point `0.0`"},
      {"1e-400", "floating point `0.0`"},
      {"false", "boolean `false`", true},
      {"null", "null", true},
      {R"("tab\tand \"q\" \\")", R"(string "tab\tand \"q\" \\")"},
      {R"("\u007f")", R"(string "\u{7f}")"},
      {"[1]", "sequence"},
      {R"({"a": 1})", "map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The tested value is either the first element of a project entry, where a string is due, or
    // the lock member, where a boolean is due.
    auto config = c.as_name ? read_config_json(R"({"projects": [[)" + c.value + ", [], null, null]]}")
                            : read_config_json(R"({"projects": [], "lock": )" + c.value + "}");
    ASSERT_FALSE(config.has_value());
    // Compares the message without its position, so the table does not depend on where the value
    // stands in the document.
    EXPECT_EQ(config.error().message,
              "invalid type: " + c.found + ", expected " + (c.as_name ? "a string" : "a boolean"));
  }
}

TEST(JsonReaderTest, NestingIsBoundedWithoutExhaustingTheStack) {
  // Builds depth opening brackets followed by as many closing ones, so nested(2) is "[[]]".
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json_value(nested(128)).has_value());
  // 128 levels are accepted and the 129th bracket is refused on sight, so the column equals the
  // depth.
  EXPECT_EQ(value_error(nested(129)), "recursion limit exceeded at line 1 column 129");
  // Gives the same error as 129 levels, so the reader stops at the limit instead of descending a
  // million times.
  EXPECT_EQ(value_error(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 129");
  // Braces never get that deep: the second one stands where a key is due and fails at column 2.
  EXPECT_EQ(value_error(std::string(1'000'000, '{')), "key must be a string at line 1 column 2");
}

// A member that no record has is dropped whatever its value: only its syntax is checked, with
// the texts and positions of any other value, and it may nest without limit.
TEST(JsonReaderTest, SkippedMembersCheckOnlyTheirSyntax) {
  // The text before the value is 22 characters long, so the value starts at column 23 and expected
  // columns are 22 plus the place within it. For "[+1]" the plus sign is second, giving column 24.
  const auto read = [](const std::string& value) {
    auto config = read_config_json(R"({"projects": [], "x": )" + value + "}");
    return config ? std::string("(read without error)") : config.error().text();
  };
  // Far deeper than the 128 levels that parse_json_value accepts, so skipping must not use stack
  // for each level.
  const std::string deep = std::string(500'000, '[') + std::string(500'000, ']');
  struct Case {
    std::string value;
    std::string result;
  };
  const std::vector<Case> cases = {
      {deep, "(read without error)"},
      {std::string(200, '[') + "{\"a\": [1, {\"b\": null}]}" + std::string(200, ']'), "(read without error)"},
      {"[1e400, -1e999, 123456789012345678901234567890]", "(read without error)"},
      {R"(["\udc00", "\ud800x", {"\udfff": "\uD83D"}])", "(read without error)"},
      {R"({"": {}, "b": [], "c": [[], {}], "d": "\"\\\/\b\f\n\r\t\u00e9"})", "(read without error)"},
      {std::string(300'000, '['), "expected value at line 1 column 300023"},  // the record's "}" is no value
      {"[[1, ]]", "trailing comma at line 1 column 28"},
      {R"({"a": 1,})", "trailing comma at line 1 column 31"},
      {"[1 2]", "expected `,` or `]` at line 1 column 26"},
      {R"({"a": 1 "b"})", "expected `,` or `}` at line 1 column 31"},
      {R"({"a" 1})", "expected `:` at line 1 column 28"},
      {R"({"a":)", "expected value at line 1 column 28"},
      {R"({"a": 1, 2: 3})", "key must be a string at line 1 column 32"},
      {"{,}", "key must be a string at line 1 column 24"},
      {"[,]", "expected value at line 1 column 24"},
      {R"(["\uD83G"])", "invalid escape at line 1 column 30"},
      {R"(["\u12)", "invalid escape at line 1 column 29"},
      {R"(["\q"])", "invalid escape at line 1 column 26"},
      {"[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 26"},
      {"[01]", "invalid number at line 1 column 25"},
      {"[1.]", "invalid number at line 1 column 26"},
      {"[-]", "invalid number at line 1 column 25"},
      {"[nul]", "expected ident at line 1 column 27"},
      {"[+1]", "expected value at line 1 column 24"},
  };
  for (const auto& c : cases) {
    // Some values are up to a million characters long, so the trace shows only their first 60.
    SCOPED_TRACE(c.value.substr(0, 60));
    EXPECT_EQ(read(c.value), c.result);
  }
  // Leaves out the record's closing brace, so the input really ends inside the skipped value and
  // the column is 22 plus the length of the tail.
  const auto at_end = [](const std::string& tail) {
    auto config = read_config_json(R"({"projects": [], "x": )" + tail);
    return config ? std::string("(read without error)") : config.error().text();
  };
  EXPECT_EQ(at_end(std::string(300'000, '[')), "EOF while parsing a list at line 1 column 300022");
  // The innermost open container decides the text: the object is named here, although the list
  // around it is open as well.
  EXPECT_EQ(at_end(R"([{"a": 1)"), "EOF while parsing an object at line 1 column 30");
  EXPECT_EQ(at_end(R"({"a")"), "EOF while parsing an object at line 1 column 26");
  EXPECT_EQ(at_end(R"([1,)"), "EOF while parsing a value at line 1 column 25");
  EXPECT_EQ(at_end(R"(["ab)"), "EOF while parsing a string at line 1 column 26");
}

TEST(JsonReaderTest, GenericValuesOrderMembersByName) {
  // Members are written in the order b, a, c and come back sorted. The name "z" is given twice in
  // "a", and the later value, 2, is the one kept.
  const auto value = parse_json_value(R"( {"b": [1, -2.5e1, "x", true, null], "a": {"z": 1, "z": 2}, "c": {}} )");
  ASSERT_TRUE(value.has_value()) << value.error().text();
  ASSERT_TRUE(value->is_object());
  std::vector<std::string> names;
  for (const auto& [name, member] : value->as_object()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

  const JsonValue* b = value->find("b");
  ASSERT_NE(b, nullptr);
  const auto& elements = b->as_array();
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_EQ(elements[0].as_number().text, "1");
  // A number keeps its spelling next to its value, so "-2.5e1" is not rewritten as -25.
  EXPECT_EQ(elements[1].as_number().text, "-2.5e1");
  EXPECT_DOUBLE_EQ(elements[1].as_number().value, -25.0);
  EXPECT_EQ(elements[2].as_string(), "x");
  EXPECT_TRUE(elements[3].as_bool());
  EXPECT_TRUE(elements[4].is_null());
  EXPECT_EQ(value->find("a")->find("z")->as_number().text, "2");
  EXPECT_TRUE(value->find("c")->as_object().empty());
  EXPECT_EQ(value->find("missing"), nullptr);
  // Looking up a name in an array gives null; "0" is not taken as an index.
  EXPECT_EQ(b->find("0"), nullptr);
}

TEST(JsonWriterTest, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  JsonWriter writer;
  writer.begin_array();
  // The text ends in a zero byte of its own, followed by the terminator the compiler adds. Taking
  // 1 from sizeof drops only the terminator, so the real zero still reaches the writer.
  static constexpr char kText[] = "q\" b\\ /\b\f\n\r\t\x01\x1f\x7f \xC3\xA9 \0";
  writer.string(std::string_view(kText, sizeof kText - 1));
  // Closed with nothing inside, so it must come out as "{}" on one line; the empty array below
  // follows the same rule.
  writer.begin_object();
  writer.end_object();
  writer.begin_array();
  writer.end_array();
  writer.begin_object();
  // A key is followed by exactly one value; the writer adds the colon, commas and indentation
  // itself.
  writer.key("k");
  writer.boolean(false);
  writer.key("n");
  writer.null();
  writer.end_object();
  writer.end_array();
  EXPECT_EQ(writer.text(),
            "[\n"
            "  \"q\\\" b\\\\ /\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xC3\xA9 \\u0000\",\n"
            "  {},\n"
            "  [],\n"
            "  {\n"
            "    \"k\": false,\n"
            "    \"n\": null\n"
            "  }\n"
            "]");
}

}  // namespace
}  // namespace quorvane
