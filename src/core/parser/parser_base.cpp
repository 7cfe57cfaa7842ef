// Class-token extraction. collect_classes runs the linear scanners of class_scanner.hpp, which
// find exactly what the Parser's patterns find; collect_classes_by_regex runs one pattern.
#include "core/parser/parser_base.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/parser/class_scanner.hpp"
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

// Byte classes for the scans over captured values.
enum : unsigned char { PLAIN = 0, ASCII_SPACE = 1, MAYBE_SPACE = 2, STRIPPED = 4 };

constexpr std::array<unsigned char, 256> BYTE_CLASS = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' '}) table[c] = ASCII_SPACE;
  // Lead bytes of the multi-byte White_Space characters.
  for (unsigned char c : {0xC2, 0xE1, 0xE2, 0xE3}) table[c] = MAYBE_SPACE;
  for (unsigned char c : {'(', ')', '[', ']', '{', '}', '"', '\'', '`'}) table[c] = STRIPPED;
  return table;
}();

// The byte length of the White_Space character at `at`, or 0 when there is none.
std::size_t white_space_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t left = text.size() - at;
  switch (BYTE_CLASS[lead]) {
    case ASCII_SPACE:
      return 1;
    case MAYBE_SPACE:
      break;
    default:
      return 0;
  }
  if (lead == 0xC2) return left >= 2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xA0) ? 2 : 0;
  if (left < 3) return 0;
  const unsigned char b1 = byte(at + 1);
  const unsigned char b2 = byte(at + 2);
  switch (lead) {
    case 0xE1:  // U+1680
      return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
    case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
      if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
      return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
    default:  // 0xE3: U+3000
      return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
  }
}

// Calls fn(piece) for each non-empty piece between White_Space characters.
template <class Fn>
void for_each_piece(std::string_view text, Fn&& fn) {
  std::size_t piece_start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (BYTE_CLASS[static_cast<unsigned char>(text[at])] & (ASCII_SPACE | MAYBE_SPACE)) {
      if (const std::size_t space = white_space_length(text, at)) {
        if (at > piece_start) fn(text.substr(piece_start, at - piece_start));
        at += space;
        piece_start = at;
        continue;
      }
    }
    ++at;
  }
  if (at > piece_start) fn(text.substr(piece_start, at - piece_start));
}

bool needs_stripping(std::string_view text) {
  for (char c : text) {
    if (BYTE_CLASS[static_cast<unsigned char>(c)] == STRIPPED) return true;
  }
  return false;
}

// The bracket pass over bytes. Brackets and quotes are ASCII and an ASCII byte is always a whole
// character in UTF-8, so marking byte positions keeps and drops the same characters as marking
// character positions would.
void strip_into(std::string_view text, std::string& out) {
  std::vector<std::pair<char, std::size_t>> stack;
  std::vector<bool> marked(text.size(), false);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      stack.emplace_back(c, i);
    } else if ((c == ')' || c == ']' || c == '}') && !stack.empty()) {
      const auto [opener, at] = stack.back();
      stack.pop_back();
      if ((c == ')' && opener == '(') || (c == ']' && opener == '[') || (c == '}' && opener == '{')) {
        marked[at] = true;
        marked[i] = true;
      }
    }
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'' || c == '`') continue;
    if (BYTE_CLASS[static_cast<unsigned char>(c)] == STRIPPED && !marked[i]) continue;
    out += c;
  }
}

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Appends the tokens of one text. Pieces met earlier in the same text are dropped through a
// set of views into the text, so the caller's set of owned strings is probed once per distinct
// piece. Braced pieces are remembered before clean-up: cleaning is a function of the piece.
class TokenSink {
 public:
  TokenSink(std::vector<std::string>& tokens, std::unordered_set<std::string>& seen) : tokens_(tokens), seen_(seen) {}

  void add_piece(std::string_view piece) {
    if (!met_plain_.insert(piece).second) return;
    add_token(piece);
  }

  void add_braced_piece(std::string_view piece) {
    if (!met_braced_.insert(piece).second) return;
    if (!needs_stripping(piece)) {
      add_token(piece);
      return;
    }
    strip_into(piece, cleaned_);
    add_token(cleaned_);
  }

 private:
  void add_token(std::string_view token) {
    key_.assign(token);
    if (seen_.contains(key_)) return;
    seen_.insert(key_);
    tokens_.push_back(key_);
  }

  std::vector<std::string>& tokens_;
  std::unordered_set<std::string>& seen_;
  std::unordered_set<std::string_view, ViewHash, std::equal_to<>> met_plain_;
  std::unordered_set<std::string_view, ViewHash, std::equal_to<>> met_braced_;
  std::string key_;
  std::string cleaned_;
};

void add_split(TokenSink& sink, const std::vector<ClassMatch>& matches) {
  for (const ClassMatch& m : matches) for_each_piece(m.capture, [&](std::string_view piece) { sink.add_piece(piece); });
}

void add_split_braced(TokenSink& sink, const std::vector<ClassMatch>& matches) {
  for (const ClassMatch& m : matches) {
    for_each_piece(m.capture, [&](std::string_view piece) { sink.add_braced_piece(piece); });
  }
}

// Where the search after a match resumes: its end, or one character further for an empty match.
std::size_t next_search_start(std::string_view subject, const RegexMatch& m) {
  if (m.end() > m.start()) return m.end();
  std::size_t next = m.end() + 1;
  while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
  return next;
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
  AttributeMatches attributes;
  scan_attributes(text, attributes);
  std::vector<ClassMatch> templates;
  scan_templates(text, templates);

  TokenSink sink(tokens, seen);
  add_split(sink, attributes.class_name_quoted);
  add_split(sink, attributes.class_quoted);
  for (const ClassMatch& m : templates) sink.add_piece(m.capture);
  add_split_braced(sink, attributes.class_name_braced);
  add_split_braced(sink, attributes.class_braced);
}

void collect_classes_by_regex(std::string_view text, const Regex& pattern, ClassSplitter splitter,
                              std::vector<std::string>& tokens, std::unordered_set<std::string>& seen,
                              CaptureMode mode) {
  // Validate once, then let every search skip PCRE2's own check of the rest of the text.
  std::optional<std::string> repaired;
  if (!is_valid_utf8(text)) text = repaired.emplace(utf8_lossy(text));

  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto m = pattern.find(text, pos, true);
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
}

std::vector<std::string> split_class_list(std::string_view text) {
  std::vector<std::string> pieces;
  for_each_piece(text, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

std::string strip_unbalanced_brackets(std::string_view text) {
  std::string out;
  strip_into(text, out);
  return out;
}

}  // namespace quorvane
