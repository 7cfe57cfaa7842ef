// Class-token extraction. collect_classes runs the linear scanners of class_scanner.hpp, which
// find exactly what the Parser's patterns find; collect_classes_by_regex runs one pattern.
#include "core/parser/parser_base.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/parser/class_scanner.hpp"
#include "core/parser/class_token_sink.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

Regex compile_fixed(std::string_view pattern) {
  auto compiled = Regex::compile(pattern);
  if (!compiled) {
    // The patterns are constants of the engine: failing to compile one is a build defect.
    std::fprintf(stderr, "quorvane: extraction pattern does not compile: %s\n", compiled.error().text().c_str());
    std::abort();
  }
  return std::move(*compiled);
}

// Where the search after a match resumes: its end, or one character further for an empty match.
std::size_t next_search_start(std::string_view subject, const RegexMatch& m) {
  if (m.end() > m.start()) return m.end();
  std::size_t next = m.end() + 1;
  while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
  return next;
}

// The matches and the sink of one text, kept per thread and reused from text to text so that
// their lists and sets need no fresh memory.
struct Scratch {
  ClassMatches matches;
  TokenSink sink;
  std::string repaired;  // a text that was not UTF-8, with replacement characters

  // Memory that only an unusually large text needed is not kept for the thread's lifetime.
  void trim() {
    for (auto* list : {&matches.class_name_quoted, &matches.class_quoted, &matches.templates,
                       &matches.class_name_braced, &matches.class_braced}) {
      if (list->capacity() > (1u << 16)) std::vector<ClassMatch>().swap(*list);
    }
    sink.trim();
    if (repaired.capacity() > (1u << 16)) std::string().swap(repaired);
  }
};

Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Scans one text into the scratch: its matches, then its distinct tokens.
void gather_tokens_of(std::string_view text, Scratch& scratch) {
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
}

// The distinct tokens of one text, in pass order, then match order, then piece order. The
// scanners find exactly the matches of the Parser's patterns, in linear time. A text that is not
// UTF-8 is read with replacement characters, as collect_classes_by_regex reads it, so no token
// carries a broken sequence. Every delimiter is ASCII and survives the replacement, so only a
// broken sequence inside a piece changes the tokens, and only then is the text scanned again.
TokenSink& gather_tokens(std::string_view text) {
  Scratch& scratch = thread_scratch();
  gather_tokens_of(text, scratch);
  if (!scratch.sink.pieces_valid_utf8()) {
    scratch.repaired = utf8_lossy(text);
    gather_tokens_of(scratch.repaired, scratch);
  }
  return scratch.sink;
}

}  // namespace

Parser Parser::create() {
  return Parser{
      compile_fixed(CLASS_NAME_QUOTED_PATTERN), compile_fixed(CLASS_QUOTED_PATTERN),
      compile_fixed(TEMPLATE_PATTERN),          compile_fixed(CLASS_NAME_BRACED_PATTERN),
      compile_fixed(CLASS_BRACED_PATTERN),
  };
}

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

Status collect_classes_by_regex(std::string_view text, const Regex& pattern, ClassSplitter splitter,
                                std::vector<std::string>& tokens, std::unordered_set<std::string>& seen,
                                CaptureMode mode) {
  // Validate once, then let every search skip PCRE2's own check of the rest of the text.
  std::optional<std::string> repaired;
  if (!is_valid_utf8(text)) text = repaired.emplace(utf8_lossy(text));

  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto found = pattern.find(text, pos, true);
    if (!found) return fail(EngineError::regex(found.error()));
    const auto& m = *found;
    if (!m) break;
    std::string_view captured;
    if (mode == CaptureMode::Quoted) {
      captured = m->group(2).value_or(m->group(3).value_or(m->group_or_empty(4)));
    } else {
      captured = m->group_or_empty(1);
    }
    std::vector<std::string> pieces;
    if (splitter) {
      pieces = splitter(captured);
    } else {
      pieces.emplace_back(captured);
    }
    for (std::string& piece : pieces) {
      if (mode == CaptureMode::Braced) piece = strip_unbalanced_brackets(piece);
      if (seen.contains(piece)) continue;
      seen.insert(piece);
      tokens.push_back(std::move(piece));
    }
    pos = next_search_start(text, *m);
  }
  return {};
}

std::vector<std::string> split_class_list(std::string_view text) {
  std::vector<std::string> pieces;
  for_each_class_piece(text, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

std::string strip_unbalanced_brackets(std::string_view text) {
  StripScratch scratch;
  return std::string(strip_brackets(text, scratch));
}

Status collect_classes_with_patterns(const Parser& parser, std::string_view text, std::vector<std::string>& tokens,
                                     std::unordered_set<std::string>& seen) {
  const struct {
    const Regex& pattern;
    ClassSplitter splitter;
    CaptureMode mode;
  } passes[] = {
      {parser.class_name_quoted_regex, split_class_list, CaptureMode::Quoted},
      {parser.class_quoted_regex, split_class_list, CaptureMode::Quoted},
      {parser.template_regex, nullptr, CaptureMode::Template},
      {parser.class_name_braced_regex, split_class_list, CaptureMode::Braced},
      {parser.class_braced_regex, split_class_list, CaptureMode::Braced},
  };
  for (const auto& pass : passes) {
    if (auto done = collect_classes_by_regex(text, pass.pattern, pass.splitter, tokens, seen, pass.mode); !done) {
      return done;
    }
  }
  return {};
}

}  // namespace quorvane
