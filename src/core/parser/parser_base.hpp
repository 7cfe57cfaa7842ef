// Class-token extraction from one text: the linear scanners of class_scanner.hpp find the
// values of the five extraction passes, and the token sink splits, cleans and de-duplicates them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvane {

// A handle on the extraction. It holds nothing: the scanners need no compiled state. The walk's
// settings (ParserFs) carry one, so that the callers that build those settings stay as they are.
struct Parser {
  static Parser create() { return {}; }
};

// Runs the five extraction passes over a UTF-8 text and appends every token not in `seen`
// to `tokens` (adding it to `seen`), ordered by pass, then by match, then by piece. Bytes that
// are not UTF-8 are read as U+FFFD, as the extraction patterns read them.
void collect_classes(const Parser& parser, std::string_view text, std::vector<std::string>& tokens,
                     std::unordered_set<std::string>& seen);

// The tokens of one text as collect_classes adds them to empty accumulators, without the
// seen set: the per-file walk needs only the list.
std::vector<std::string> collect_classes_of_text(const Parser& parser, std::string_view text);

// The distinct tokens of one text in collect_classes' order, as views into the text or into
// storage of the calling thread; valid until that thread's next extraction.
const std::vector<std::string_view>& distinct_tokens_of_text(std::string_view text);

}  // namespace quorvane
