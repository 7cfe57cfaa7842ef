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

// Every text given to the functions below is UTF-8: the engine reads the files it scans with
// read_file_utf8 or read_file_snapshot, which refuse any other text. Other bytes are scanned
// safely, but their tokens may then hold broken sequences, which the patterns would not give.

// Runs the five extraction passes over a text and appends every token not in `seen` to
// `tokens` (adding it to `seen`), ordered by pass, then by match, then by piece.
void collect_classes(const Parser& parser, std::string_view text, std::vector<std::string>& tokens,
                     std::unordered_set<std::string>& seen);

// The tokens of one text as collect_classes adds them to empty accumulators, without the
// seen set: the per-file walk needs only the list.
std::vector<std::string> collect_classes_of_text(const Parser& parser, std::string_view text);

// The distinct tokens of one text in collect_classes' order, as views into the text or into
// storage of the calling thread; valid until that thread's next extraction.
const std::vector<std::string_view>& distinct_tokens_of_text(std::string_view text);

}  // namespace quorvane
