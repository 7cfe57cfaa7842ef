// Class-token extraction from one text: the five extraction patterns (`Parser`), the
// passes that run them, and the splitting and bracket clean-up of captured values.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/engine_error.hpp"
#include "platform/regex.hpp"

namespace quorvane {

// The extraction patterns, in the order in which their passes run.
inline constexpr std::string_view CLASS_NAME_QUOTED_PATTERN = R"re(className=("([^"]*)"|'([^']*)'|`([^`]*)`))re";
inline constexpr std::string_view CLASS_QUOTED_PATTERN = R"re(class=("([^"]*)"|'([^']*)'|`([^`]*)`))re";
inline constexpr std::string_view TEMPLATE_PATTERN = R"re((q![^;]*;))re";
inline constexpr std::string_view CLASS_NAME_BRACED_PATTERN = R"re(className=\{((?:[^{}]|\{[^}]*\})*)\})re";
inline constexpr std::string_view CLASS_BRACED_PATTERN = R"re(class=\{((?:[^{}]|\{[^}]*\})*)\})re";

// The five compiled extraction patterns; read-only once made, so it may be shared by threads.
struct Parser {
  Regex class_name_quoted_regex;
  Regex class_quoted_regex;
  Regex template_regex;
  Regex class_name_braced_regex;
  Regex class_braced_regex;

  // Compiles the five fixed patterns once.
  static Parser create();
};

// How a match becomes text: the whole template (group 1), a braced value (group 1, split and
// cleaned), or a quoted value (the first of groups 2, 3 and 4 that took part, split).
enum class CaptureMode {
  Template,
  Braced,
  Quoted,
};

using ClassSplitter = std::vector<std::string> (*)(std::string_view);

// Runs the five extraction passes over a UTF-8 text and appends every token not in `seen`
// to `tokens` (adding it to `seen`), ordered by pass, then by match, then by piece. Bytes that
// are not UTF-8 are read as U+FFFD, as collect_classes_by_regex reads them.
void collect_classes(const Parser& parser, std::string_view text, std::vector<std::string>& tokens,
                     std::unordered_set<std::string>& seen);

// The tokens of one text as collect_classes adds them to empty accumulators, without the
// seen set: the per-file walk needs only the list.
std::vector<std::string> collect_classes_of_text(const Parser& parser, std::string_view text);

// The distinct tokens of one text in collect_classes' order, as views into the text or into
// storage of the calling thread; valid until that thread's next extraction.
const std::vector<std::string_view>& distinct_tokens_of_text(std::string_view text);

// One extraction pass with a compiled pattern; `splitter` may be null (one piece per match).
// A pattern engine error (such as its match limit) ends the pass with that error.
Status collect_classes_by_regex(std::string_view text, const Regex& pattern, ClassSplitter splitter,
                                std::vector<std::string>& tokens, std::unordered_set<std::string>& seen,
                                CaptureMode mode);

// The five passes run with the compiled patterns themselves, in collect_classes' order: the
// definition that collect_classes' scanner must match (used by its tests and benchmark).
Status collect_classes_with_patterns(const Parser& parser, std::string_view text, std::vector<std::string>& tokens,
                                     std::unordered_set<std::string>& seen);

// The pieces of the text between characters of the Unicode White_Space property.
std::vector<std::string> split_class_list(std::string_view text);

// Drops quotes and backticks, and brackets that do not pair with a bracket of their kind.
std::string strip_unbalanced_brackets(std::string_view text);

}  // namespace quorvane
