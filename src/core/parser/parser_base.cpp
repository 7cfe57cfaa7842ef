// Class-token extraction. The linear scanners of class_scanner.hpp find exactly what the five
// extraction patterns (extraction_patterns.hpp, the tests' oracle) find, in linear time.
#include "core/parser/parser_base.hpp"

#include "core/parser/class_scanner.hpp"
#include "core/parser/class_token_sink.hpp"

namespace quorvane {
namespace {

// The matches and the sink of one text, kept per thread and reused from text to text so that
// their lists and sets need no fresh memory.
struct Scratch {
  ClassMatches matches;
  TokenSink sink;

  // Memory that only an unusually large text needed is not kept for the thread's lifetime.
  void trim() {
    for (auto* list : {&matches.class_name_quoted, &matches.class_quoted, &matches.templates,
                       &matches.class_name_braced, &matches.class_braced}) {
      if (list->capacity() > (1u << 16)) std::vector<ClassMatch>().swap(*list);
    }
    sink.trim();
  }
};

Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

// The distinct tokens of one text, in pass order, then match order, then piece order: the
// scratch's matches, then its sink.
TokenSink& gather_tokens(std::string_view text) {
  Scratch& scratch = thread_scratch();
  ClassMatches& matches = scratch.matches;
  TokenSink& sink = scratch.sink;
  for (auto* list : {&matches.class_name_quoted, &matches.class_quoted, &matches.templates,
                     &matches.class_name_braced, &matches.class_braced}) {
    list->clear();
  }
  scan_class_matches(text, matches);
  const auto bytes = [](const std::vector<ClassMatch>& list) {
    std::size_t total = 0;
    for (const ClassMatch& m : list) total += m.capture.size();
    return total;
  };
  sink.reset(bytes(matches.class_name_quoted) + bytes(matches.class_quoted) + bytes(matches.templates),
             bytes(matches.class_name_braced) + bytes(matches.class_braced));
  sink.add_split(matches.class_name_quoted);
  sink.add_split(matches.class_quoted);
  sink.add_whole(matches.templates);
  sink.add_split_braced(matches.class_name_braced);
  sink.add_split_braced(matches.class_braced);
  return sink;
}

}  // namespace

void collect_classes(const Parser& /*parser*/, std::string_view text, std::vector<std::string>& tokens,
                     std::unordered_set<std::string>& seen) {
  gather_tokens(text).append_unseen(tokens, seen);
  thread_scratch().trim();
}

std::vector<std::string> collect_classes_of_text(const Parser& /*parser*/, std::string_view text) {
  const TokenSink& sink = gather_tokens(text);
  std::vector<std::string> tokens(sink.tokens().begin(), sink.tokens().end());
  thread_scratch().trim();
  return tokens;
}

const std::vector<std::string_view>& distinct_tokens_of_text(std::string_view text) {
  // Memory that an earlier, unusually large text needed is given back first.
  thread_scratch().trim();
  return gather_tokens(text).tokens();
}

}  // namespace quorvane
