// The built-in animation table: every name present, every template in the fixed form,
// the fixed texts and placeholder rules, and the table equal to the data files it is built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "animations/animations.hpp"
#include "animations/animations_test_hooks.hpp"
#include "platform/regex.hpp"
#include "builtin_animation_names.hpp"

namespace quorvane {
namespace {

// Properties a keyframe block may declare. check_form reports any other name, so a new template
// that uses another property needs an entry here first.
const std::set<std::string, std::less<>> KEYFRAME_PROPERTIES = {
    "transform",  "opacity",         "transform-origin",    "animation-timing-function",
    "filter",     "box-shadow",      "text-shadow",         "letter-spacing",
    "background-position", "background", "visibility", "transition-timing-function",
};

// The placeholder rules that declare more than "animation-name", in their order.
const std::map<std::string, std::vector<std::string>, std::less<>> EXTENDED_RULES = {
    {"bounce-in", {"animation-duration: 0.75s;", "animation-name: bounce-in;"}},
    {"bounce-out", {"animation-duration: 0.75s;", "animation-name: bounce-out;"}},
    {"bounce", {"animation-name: bounce;", "transform-origin: center bottom;"}},
    {"flip-in-x", {"backface-visibility: visible !important;", "animation-name: flip-in-x;"}},
    {"flip-in-y", {"backface-visibility: visible !important;", "animation-name: flip-in-y;"}},
    {"flip-out-x",
     {"animation-duration: 0.75s;", "animation-name: flip-out-x;", "backface-visibility: visible !important;"}},
    {"flip-out-y",
     {"animation-duration: 0.75s;", "backface-visibility: visible !important;", "animation-name: flip-out-y;"}},
    {"flip", {"backface-visibility: visible;", "animation-name: flip;"}},
    {"head-shake", {"animation-timing-function: ease-in-out;", "animation-name: head-shake;"}},
    {"heart-beat",
     {"animation-name: heart-beat;", "animation-duration: 1.3s;", "animation-timing-function: ease-in-out;"}},
    {"hinge", {"animation-duration: 2s;", "animation-name: hinge;", "transform-origin: top left;"}},
    {"jello", {"animation-name: jello;", "transform-origin: center;"}},
    {"light-speed-in-left", {"animation-name: light-speed-in-left;", "animation-timing-function: ease-out;"}},
    {"light-speed-in-right", {"animation-name: light-speed-in-right;", "animation-timing-function: ease-out;"}},
    {"light-speed-out-left", {"animation-name: light-speed-out-left;", "animation-timing-function: ease-in;"}},
    {"light-speed-out-right", {"animation-name: light-speed-out-right;", "animation-timing-function: ease-in;"}},
    {"pulse", {"animation-name: pulse;", "animation-timing-function: ease-in-out;"}},
    {"rotate-in-down-left", {"animation-name: rotate-in-down-left;", "transform-origin: left bottom;"}},
    {"rotate-in-down-right", {"animation-name: rotate-in-down-right;", "transform-origin: right bottom;"}},
    {"rotate-in-up-left", {"animation-name: rotate-in-up-left;", "transform-origin: left bottom;"}},
    {"rotate-in-up-right", {"animation-name: rotate-in-up-right;", "transform-origin: right bottom;"}},
    {"rotate-in", {"animation-name: rotate-in;", "transform-origin: center;"}},
    {"rotate-out-down-left", {"animation-name: rotate-out-down-left;", "transform-origin: left bottom;"}},
    {"rotate-out-down-right", {"animation-name: rotate-out-down-right;", "transform-origin: right bottom;"}},
    {"rotate-out-up-left", {"animation-name: rotate-out-up-left;", "transform-origin: left bottom;"}},
    {"rotate-out-up-right", {"animation-name: rotate-out-up-right;", "transform-origin: right bottom;"}},
    {"rotate-out", {"animation-name: rotate-out;", "transform-origin: center;"}},
    {"swing", {"transform-origin: top center;", "animation-name: swing;"}},
    {"zoom-out-down", {"animation-name: zoom-out-down;", "transform-origin: center bottom;"}},
    {"zoom-out-left", {"animation-name: zoom-out-left;", "transform-origin: left center;"}},
    {"zoom-out-right", {"animation-name: zoom-out-right;", "transform-origin: right center;"}},
    {"zoom-out-up", {"animation-name: zoom-out-up;", "transform-origin: center bottom;"}},
};

// TwoSpaceSpaced and TwoSpaceCompact indent selectors by two spaces and declarations by four, with
// or without an empty line between blocks. FourSpace indents by four and eight, has no empty lines
// and drops the semicolon of a block's last declaration. Unknown is left when the check stops
// early or the separators are mixed.
enum class Layout { TwoSpaceSpaced, TwoSpaceCompact, FourSpace, Unknown };

// A template passes when problems is empty. The layout alone proves nothing, because a template
// can get a layout and still have problems listed.
struct FormCheck {
  Layout layout = Layout::Unknown;
  std::vector<std::string> problems;
};

// Splits at line feeds and keeps empty pieces, so "a\n" gives "a" and "". The loop runs while
// start equals the size too, which is what yields that empty tail; check_form relies on it to see
// the final line feed.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Checks one template against the fixed form, line by line.
FormCheck check_form(std::string_view name, std::string_view text) {
  FormCheck check;
  auto problem = [&](std::string what) { check.problems.push_back(std::move(what)); };
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and would
  // pass the comparison with 0x80.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    problem("not ASCII");
  }
  if (text.find("/*") != std::string_view::npos) problem("holds a comment");
  if (text.empty() || text.back() != '\n' || text.ends_with("\n\n")) problem("does not end with one line feed");
  const std::vector<std::string> lines = lines_of(text);  // the last element is the empty tail
  // Stops here because lines[1] is read below to choose the layout. The smallest well-formed
  // template splits into ten elements, counting the empty tail, so this is only a floor and the
  // later steps do the exact checks.
  if (lines.size() < 8) {
    problem("too short");
    return check;
  }
  // A wrong name is recorded without returning, so one run can list further problems of the same
  // template.
  if (lines[0] != "@keyframes " + std::string(name) + " {") problem("first line is " + lines[0]);

  // Group 3 tells how the line ends: "," means another selector follows, " {" opens the block. The
  // anchors make the pattern cover the whole line, so trailing text is refused.
  static const Regex selector = *Regex::compile(R"(\A(from|to|[0-9]+(\.[0-9]+)?%)(,| \{)\z)");
  // Group 2 is the value, which cannot hold a semicolon or brace, and group 3 is the semicolon or
  // empty. A property must start with a lower-case letter, so "-webkit-transform" already fails
  // here and never reaches the property set.
  static const Regex declaration = *Regex::compile(R"(\A([a-z][a-z-]*): ([^;{}]+)(;?)\z)");
  const std::string two = "  ", four = "    ";
  std::size_t i = 1;
  // The first selector line fixes the indentation for the whole template. A later block indented
  // differently is then reported as a bad selector line.
  const bool four_space = lines[1].starts_with(four);
  const std::string sel_indent = four_space ? four : two;
  const std::string decl_indent = four_space ? four + four : four;
  int blank_separators = 0, adjacent_blocks = 0, blocks = 0;
  while (i < lines.size() && lines[i] != "}") {
    // Before each block but the first, one empty line at most is skipped and the kind of separator
    // is counted. A second empty line, or one just before the closing "}", falls through to the
    // selector loop and is refused there.
    if (blocks > 0) {
      if (lines[i].empty()) {
        ++blank_separators;
        ++i;
      } else {
        ++adjacent_blocks;
      }
    }
    // Selectors: all but the last end with ",", the last with " {".
    bool open = false;
    // In blink-1 the lines "0%," and "50%," leave open false, and "to {" sets it and ends the
    // loop.
    while (i < lines.size() && !open) {
      const std::string& line = lines[i];
      // The two starts_with tests demand the exact indentation, not one space more. An error from
      // the regex search is turned into no match, so it is reported as a bad line too.
      const auto m = line.starts_with(sel_indent) && !line.starts_with(sel_indent + " ")
                         ? selector.find(std::string_view(line).substr(sel_indent.size())).value_or(std::nullopt)
                         : std::nullopt;
      // Returns at once, since without a readable selector there is no telling where the block
      // begins or ends.
      if (!m) {
        problem("bad selector line: " + line);
        return check;
      }
      open = m->group_or_empty(3) == " {";
      ++i;
    }
    // Declarations, then the block's closing brace.
    std::vector<bool> semicolons;
    std::set<std::string> properties;
    // Only a brace at exactly the selector indentation closes the block; a brace elsewhere is read
    // as a declaration and refused.
    while (i < lines.size() && lines[i] != sel_indent + "}") {
      const std::string& line = lines[i];
      const auto m = line.starts_with(decl_indent) && !line.starts_with(decl_indent + " ")
                         ? declaration.find(std::string_view(line).substr(decl_indent.size())).value_or(std::nullopt)
                         : std::nullopt;
      if (!m) {
        problem("bad declaration line: " + line);
        return check;
      }
      const std::string property(m->group_or_empty(1));
      if (!KEYFRAME_PROPERTIES.contains(property)) problem("property not allowed: " + property);
      if (!properties.insert(property).second) problem("property repeated in one block: " + property);
      // Group 2 takes everything up to the semicolon, so "opacity: 1 ;" gives the value "1 " and
      // is caught here.
      if (m->group_or_empty(2).ends_with(' ')) problem("space before the semicolon: " + line);
      // Semicolons are only noted here, because which declaration is the last is not known until
      // the block ends.
      semicolons.push_back(m->group_or_empty(3) == ";");
      ++i;
    }
    if (semicolons.empty()) problem("empty keyframe block");
    for (std::size_t k = 0; k < semicolons.size(); ++k) {
      const bool last = k + 1 == semicolons.size();
      // Two-space layouts want a semicolon on every declaration. With three declarations in the
      // four-space layout the wanted values are true, true, false.
      const bool want = !(four_space && last);
      if (semicolons[k] != want) problem("semicolon rule broken in block " + std::to_string(blocks + 1));
    }
    ++blocks;
    // If the lines ran out before the brace, this moves i one past the size, which is why the test
    // after the loop uses >= and not ==.
    ++i;  // the block's closing brace
  }
  if (blocks == 0) problem("no keyframe blocks");
  if (i >= lines.size()) {
    problem("the @keyframes block is not closed");
    return check;
  }
  if (four_space) {
    check.layout = Layout::FourSpace;
    if (blank_separators > 0) problem("four-space layout with empty lines");
  } else if (blank_separators > 0 && adjacent_blocks > 0) {
    // The layout stays Unknown here, as the template is neither spaced nor compact.
    problem("empty lines between some keyframe blocks only");
  } else {
    // A template with a single block has no separators at all and so counts as compact.
    check.layout = blank_separators > 0 ? Layout::TwoSpaceSpaced : Layout::TwoSpaceCompact;
  }

  // "}", an empty line, then the placeholder rule and the final line feed.
  ++i;
  // The size test comes first, so lines[i] and lines[i + 1] are read only when they exist. At this
  // point i is on the line after the closing "}", which must be empty.
  if (i + 3 >= lines.size() || !lines[i].empty() || lines[i + 1] != ".QUORVANE_CSS_ANIMATION {") {
    problem("no placeholder rule after one empty line");
    return check;
  }
  i += 2;
  std::vector<std::string> rule;
  while (i < lines.size() && lines[i] != "}") {
    // A badly written declaration is still added to the rule below, so the comparison with the
    // expected list also runs on it.
    if (!lines[i].starts_with("  ") || lines[i].starts_with("   ") || !lines[i].ends_with(";")) {
      problem("bad placeholder declaration: " + lines[i]);
    }
    // substr throws when its start is past the end, so the start is capped for lines shorter than
    // two characters; an empty line gives an empty entry.
    rule.push_back(lines[i].substr(std::min<std::size_t>(2, lines[i].size())));
    ++i;
  }
  // Here i should be on the closing "}", with only the empty tail after it. If the brace is
  // missing, i equals the size, the first test is already true and lines[i + 1] is not read.
  if (i + 2 != lines.size() || !lines[i + 1].empty()) problem("text after the placeholder rule");
  const auto extended = EXTENDED_RULES.find(name);
  // A name without an entry in EXTENDED_RULES must declare its own animation-name and nothing
  // else.
  const std::vector<std::string> expected = extended != EXTENDED_RULES.end()
                                                ? extended->second
                                                : std::vector<std::string>{"animation-name: " + std::string(name) + ";"};
  // Comparing vectors makes the order count: flip-out-x puts animation-name before
  // backface-visibility, flip-out-y after it, and swapping either is a problem.
  if (rule != expected) problem("placeholder rule declares something else");
  return check;
}

// Equal sizes together with finding each listed name also rule out extra keys in the table, as
// long as the list repeats no name.
TEST(BuiltinAnimationsTest, HoldsEveryNameUnderItsOwnName) {
  const AnimationTable table = build_builtin_animations();
  EXPECT_EQ(table.size(), test::BUILTIN_ANIMATION_NAMES.size());
  for (const std::string_view name : test::BUILTIN_ANIMATION_NAMES) {
    SCOPED_TRACE(std::string(name));
    const auto found = table.find(name);
    ASSERT_NE(found, table.end());
    EXPECT_TRUE(found->second.starts_with("@keyframes " + std::string(name) + " {\n"));
  }
  // Keys compare whole and exactly.
  EXPECT_FALSE(table.contains("Bounce"));
  EXPECT_FALSE(table.contains("bounce "));
  EXPECT_FALSE(table.contains("bounc"));
}

TEST(BuiltinAnimationsTest, EveryTemplateHasTheFixedForm) {
  const AnimationTable table = build_builtin_animations();
  std::map<Layout, int> layouts;
  for (const auto& [name, text] : table) {
    SCOPED_TRACE(std::string(name));
    const FormCheck check = check_form(name, text);
    // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
    // problems themselves.
    EXPECT_EQ(check.problems, std::vector<std::string>{});
    ++layouts[check.layout];
  }
  // The totals are exact: 98 two-space templates, of which 90 are spaced and so 8 compact, and 632
  // four-space ones. Adding, removing or reformatting a template means updating them.
  EXPECT_EQ(layouts[Layout::TwoSpaceSpaced] + layouts[Layout::TwoSpaceCompact], 98);
  EXPECT_EQ(layouts[Layout::TwoSpaceSpaced], 90);
  EXPECT_EQ(layouts[Layout::FourSpace], 632);
}

TEST(BuiltinAnimationsTest, FormCheckRejectsBrokenTemplates) {
  // The checker above must catch what it is there to catch.
  struct Case {
    std::string name;
    std::string text;
  };
  // The first line feed ends the "}" line that each case leaves open, and the second makes the
  // required empty line.
  const std::string rule = "\n\n.QUORVANE_CSS_ANIMATION {\n  animation-name: x;\n}\n";
  const std::vector<Case> cases = {
      {"four-space last semicolon", "@keyframes x {\n    to {\n        opacity: 1;\n    }\n}" + rule},
      {"two-space missing semicolon", "@keyframes x {\n  to {\n    opacity: 1\n  }\n}" + rule},
      {"vendor prefix", "@keyframes x {\n  to {\n    -webkit-transform: none;\n  }\n}" + rule},
      {"property outside the set", "@keyframes x {\n  to {\n    color: red;\n  }\n}" + rule},
      {"comment", "@keyframes x {\n  to {\n    opacity: 1; /* c */\n  }\n}" + rule},
      {"repeated property", "@keyframes x {\n  to {\n    opacity: 1;\n    opacity: 0;\n  }\n}" + rule},
      {"bad selector", "@keyframes x {\n  half {\n    opacity: 1;\n  }\n}" + rule},
      {"wrong name", "@keyframes y {\n  to {\n    opacity: 1;\n  }\n}" + rule},
      {"no empty line", "@keyframes x {\n  to {\n    opacity: 1;\n  }\n}\n.QUORVANE_CSS_ANIMATION {\n"
                        "  animation-name: x;\n}\n"},
      {"two final line feeds", "@keyframes x {\n  to {\n    opacity: 1;\n  }\n}" + rule + "\n"},
      {"other placeholder", "@keyframes x {\n  to {\n    opacity: 1;\n  }\n}\n\n.QUORVANE_CSS_ANIMATION {\n"
                            "  animation-name: y;\n}\n"},
      {"mixed separators", "@keyframes x {\n  from {\n    opacity: 0;\n  }\n\n  50% {\n    opacity: 1;\n  }\n"
                           "  to {\n    opacity: 1;\n  }\n}" + rule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(check_form("x", c.text).problems.empty());
  }
  // The control case: the same skeleton without a defect passes, so the rejections above come from
  // what each case changes.
  EXPECT_EQ(check_form("x", "@keyframes x {\n  to {\n    opacity: 1;\n  }\n}" + rule).problems,
            std::vector<std::string>{});
}

// The three texts cover a spaced two-space template, a four-space one with selector lists, and one
// whose placeholder rule has an extra declaration. They pin the values, which check_form does not
// judge.
TEST(BuiltinAnimationsTest, FixedTextsAreExact) {
  const AnimationTable table = build_builtin_animations();
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"fade-in",
       "@keyframes fade-in {\n  from {\n    opacity: 0;\n  }\n\n  to {\n    opacity: 1;\n  }\n}\n\n"
       ".QUORVANE_CSS_ANIMATION {\n  animation-name: fade-in;\n}\n"},
      {"blink-1",
       "@keyframes blink-1 {\n    0%,\n    50%,\n    to {\n        opacity: 1\n    }\n    25%,\n    75% {\n"
       "        opacity: 0\n    }\n}\n\n.QUORVANE_CSS_ANIMATION {\n  animation-name: blink-1;\n}\n"},
      {"rotate-in",
       "@keyframes rotate-in {\n  from {\n    transform: rotate3d(0, 0, 1, -200deg);\n    opacity: 0;\n  }\n\n"
       "  to {\n    transform: translate3d(0, 0, 0);\n    opacity: 1;\n  }\n}\n\n.QUORVANE_CSS_ANIMATION {\n"
       "  animation-name: rotate-in;\n  transform-origin: center;\n}\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(std::string(name));
    ASSERT_TRUE(table.contains(name));
    EXPECT_EQ(table.at(name), text);
  }
}

TEST(BuiltinAnimationsTest, TableEqualsTheDataFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QUORVANE_SOURCE_DIR) / "src" / "animations" / "data";
  std::map<std::string, std::string> from_files;
  std::size_t file_count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    ++file_count;
    // Binary mode keeps line endings untranslated, since the texts are compared byte for byte.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Templates follow one another with one empty line between two of them.
    std::size_t start = 0;
    while (start < text.size()) {
      // Only a brace followed by an empty line and a new "@keyframes " splits templates. The empty
      // lines inside a template are followed by an indented selector or the placeholder rule, so
      // they do not match.
      const std::size_t cut = text.find("}\n\n@keyframes ", start);
      // The chunk keeps the brace and its line feed, and the next one starts after the empty line.
      // With cut at 100, the chunk ends before 102 and the next starts at 103, on the "@".
      const std::size_t end = cut == std::string::npos ? text.size() : cut + 2;
      const std::string chunk = text.substr(start, end - start);
      const std::size_t name_end = chunk.find(" {\n");
      ASSERT_TRUE(chunk.starts_with("@keyframes ") && name_end != std::string::npos) << entry.path();
      // 11 is the length of "@keyframes " with its space, which the assertion above has just
      // confirmed.
      const std::string name = chunk.substr(11, name_end - 11);
      // The map spans all the files, so a name repeated in two different files is caught as well
      // as one repeated within a file.
      EXPECT_TRUE(from_files.emplace(name, chunk).second) << name << " appears twice";
      start = cut == std::string::npos ? text.size() : cut + 3;
    }
  }
  // Without any data files the loop at the end would compare nothing, so this stops the test with
  // a clear cause.
  ASSERT_GT(file_count, 0u);
  const AnimationTable table = build_builtin_animations();
  // With equal sizes, finding every file's name in the table below proves that both hold the same
  // names.
  EXPECT_EQ(from_files.size(), table.size());
  for (const auto& [name, text] : from_files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(table.contains(name));
    EXPECT_EQ(table.at(name), text);
  }
}

TEST(BuiltinAnimationsTest, BuildGivesANewMapAndTheStaticTableIsBuiltOnce) {
  AnimationTable first = build_builtin_animations();
  // Erasing from one result must not show in the next build, which holds only if each call returns
  // a separate map.
  first.erase("bounce");
  EXPECT_TRUE(build_builtin_animations().contains("bounce"));
  const AnimationTable& table = builtin_animations();
  EXPECT_TRUE(builtin_animations_built());
  // Equal addresses show that both calls return a reference to one object and not to a rebuilt
  // table.
  EXPECT_EQ(&table, &builtin_animations());
  EXPECT_EQ(table.size(), test::BUILTIN_ANIMATION_NAMES.size());
}

}  // namespace
}  // namespace quorvane
