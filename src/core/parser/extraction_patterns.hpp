// The five extraction patterns and the passes that run them with PCRE2: the definition that
// collect_classes' linear scanners must match. Tests, fuzz targets and benchmarks only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/engine_error.hpp"
#include "core/parser/class_token_sink.hpp"
#include "platform/regex.hpp"
#include "platform/unicode.hpp"

namespace quorvane {

// The extraction patterns, in the order in which their passes run.
inline constexpr std::string_view CLASS_NAME_QUOTED_PATTERN = R"re(className=("([^"]*)"|'([^']*)'|`([^`]*)`))re";
inline constexpr std::string_view CLASS_QUOTED_PATTERN = R"re(class=("([^"]*)"|'([^']*)'|`([^`]*)`))re";
inline constexpr std::string_view TEMPLATE_PATTERN = R"re((q![^;]*;))re";
inline constexpr std::string_view CLASS_NAME_BRACED_PATTERN = R"re(className=\{((?:[^{}]|\{[^}]*\})*)\})re";
inline constexpr std::string_view CLASS_BRACED_PATTERN = R"re(class=\{((?:[^{}]|\{[^}]*\})*)\})re";

// The five compiled extraction patterns; read-only once made, so it may be shared by threads.
struct ExtractionPatterns {
  Regex class_name_quoted_regex;
  Regex class_quoted_regex;
  Regex template_regex;
  Regex class_name_braced_regex;
  Regex class_braced_regex;
};

// How a match becomes text: the whole template (group 1), a braced value (group 1, split and
// cleaned), or a quoted value (the first of groups 2, 3 and 4 that took part, split).
enum class CaptureMode {
  Template,
  Braced,
  Quoted,
};

using ClassSplitter = std::vector<std::string> (*)(std::string_view);

namespace extraction_patterns_detail {

inline Regex compile_fixed(std::string_view pattern) {
  auto compiled = Regex::compile(pattern);
  if (!compiled) {
    // The patterns are constants: failing to compile one is a defect of this header.
    std::fprintf(stderr, "quorvane: extraction pattern does not compile: %s\n", compiled.error().text().c_str());
    std::abort();
  }
  return std::move(*compiled);
}

// Where the search after a match resumes: its end, or one character further for an empty match.
inline std::size_t next_search_start(std::string_view subject, const RegexMatch& m) {
  if (m.end() > m.start()) return m.end();
  std::size_t next = m.end() + 1;
  while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
  return next;
}

}  // namespace extraction_patterns_detail

// The five patterns, compiled (with JIT) on first use.
inline const ExtractionPatterns& extraction_patterns() {
  using extraction_patterns_detail::compile_fixed;
  static const ExtractionPatterns patterns{
      compile_fixed(CLASS_NAME_QUOTED_PATTERN), compile_fixed(CLASS_QUOTED_PATTERN),
      compile_fixed(TEMPLATE_PATTERN),          compile_fixed(CLASS_NAME_BRACED_PATTERN),
      compile_fixed(CLASS_BRACED_PATTERN),
  };
  return patterns;
}

// The pieces of the text between characters of the Unicode White_Space property.
inline std::vector<std::string> split_class_list(std::string_view text) {
  std::vector<std::string> pieces;
  for_each_class_piece(text, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

// Drops quotes and backticks, and brackets that do not pair with a bracket of their kind.
inline std::string strip_unbalanced_brackets(std::string_view text) {
  StripScratch scratch;
  return std::string(strip_brackets(text, scratch));
}

// One extraction pass with a compiled pattern; `splitter` may be null (one piece per match).
// Appends every piece not in `seen` to `tokens` (adding it to `seen`). Bytes that are not
// UTF-8 are read as U+FFFD. A pattern engine error (such as its match limit) ends the pass
// with that error.
inline Status collect_classes_by_regex(std::string_view text, const Regex& pattern, ClassSplitter splitter,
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
    pos = extraction_patterns_detail::next_search_start(text, *m);
  }
  return {};
}

// The five passes run with the compiled patterns, in collect_classes' order: the tokens that
// collect_classes must give for the same (UTF-8) text and accumulators.
inline Status collect_classes_with_patterns(std::string_view text, std::vector<std::string>& tokens,
                                            std::unordered_set<std::string>& seen) {
  const ExtractionPatterns& patterns = extraction_patterns();
  const struct {
    const Regex& pattern;
    ClassSplitter splitter;
    CaptureMode mode;
  } passes[] = {
      {patterns.class_name_quoted_regex, split_class_list, CaptureMode::Quoted},
      {patterns.class_quoted_regex, split_class_list, CaptureMode::Quoted},
      {patterns.template_regex, nullptr, CaptureMode::Template},
      {patterns.class_name_braced_regex, split_class_list, CaptureMode::Braced},
      {patterns.class_braced_regex, split_class_list, CaptureMode::Braced},
  };
  for (const auto& pass : passes) {
    if (auto done = collect_classes_by_regex(text, pass.pattern, pass.splitter, tokens, seen, pass.mode); !done) {
      return done;
    }
  }
  return {};
}

}  // namespace quorvane
