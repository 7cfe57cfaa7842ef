// The extraction scanners. Every delimiter the patterns name is ASCII, and in UTF-8 an ASCII
// byte is always a whole character, so searching bytes finds what the patterns find.
//
// Linearity: each search for a delimiter goes through a NextByte cache whose queries only move
// forward, so every region of the text is searched at most once per cache, however many
// attempts start inside it.
#include "core/parser/class_scanner.hpp"

#include <cstring>

namespace quorvane {
namespace {

constexpr std::size_t NPOS = std::string_view::npos;

// The first position at or after a query that holds one byte value. Answers from the last
// search while it is still the first occurrence, so forward-moving queries cost linear time.
class NextByte {
 public:
  NextByte(std::string_view text, char byte) : text_(text), byte_(byte) {}

  std::size_t at_or_after(std::size_t from) {
    if (searched_ && from >= query_ && (found_ == NPOS || found_ >= from)) return found_;
    query_ = from;
    searched_ = true;
    found_ = NPOS;
    if (from < text_.size()) {
      const void* hit = std::memchr(text_.data() + from, byte_, text_.size() - from);
      if (hit) found_ = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
    }
    return found_;
  }

 private:
  std::string_view text_;
  char byte_;
  bool searched_ = false;
  std::size_t query_ = 0;
  std::size_t found_ = NPOS;
};

// `NAME=("([^"]*)"|'([^']*)'|`([^`]*)`)`: the value closes at the next quote of its kind.
class QuotedPass {
 public:
  explicit QuotedPass(std::string_view text) : text_(text), double_(text, '"'), single_(text, '\''), back_(text, '`') {}

  // An attempt at `start` whose quote is at `quote`.
  void attempt(std::size_t start, std::size_t quote, std::vector<ClassMatch>& out) {
    if (start < resume_) return;
    NextByte& closer = text_[quote] == '"' ? double_ : text_[quote] == '\'' ? single_ : back_;
    const std::size_t close = closer.at_or_after(quote + 1);
    if (close == NPOS) return;
    out.push_back({start, close + 1, text_.substr(quote + 1, close - quote - 1)});
    resume_ = close + 1;
  }

 private:
  std::string_view text_;
  NextByte double_, single_, back_;
  std::size_t resume_ = 0;
};

// `NAME=\{((?:[^{}]|\{[^}]*\})*)\}`. From the text after the opening brace the pattern reads
// plain characters and inner groups "{...}" that end at the next "}" (they may hold "{"), and
// succeeds at the first "}" read outside a group. A "{" without a later "}" fails the attempt,
// and backtracking finds no other way, since no item the pattern gives back starts with "}".
// So the value ends at the first "}" at or after the start when no "{" comes before it, and
// otherwise at the first later "}" that no "{" separates from the "}" before it (a clean "}"):
// every "{" between two "}" opens a group closed by the second one.
class BracedPass {
 public:
  explicit BracedPass(std::string_view text)
      : text_(text), open_near_(text, '{'), close_near_(text, '}'), open_far_(text, '{'), close_far_(text, '}') {}

  // An attempt at `start` whose opening brace is at `brace`.
  void attempt(std::size_t start, std::size_t brace, std::vector<ClassMatch>& out) {
    if (start < resume_ || exhausted_) return;
    const std::size_t s = brace + 1;
    const std::size_t first_close = close_near_.at_or_after(s);
    if (first_close == NPOS) {
      exhausted_ = true;  // no "}" left: no later attempt can succeed
      return;
    }
    const std::size_t first_open = open_near_.at_or_after(s);
    const std::size_t close =
        (first_open == NPOS || first_open > first_close) ? first_close : clean_close_after(first_close);
    if (close == NPOS) return;
    out.push_back({start, close + 1, text_.substr(s, close - s)});
    resume_ = close + 1;
  }

 private:
  // The first clean "}" after the "}" at `from`. Queries never go backwards: `from` is the first
  // "}" after an attempt's start, and attempts start after the previous match's end.
  std::size_t clean_close_after(std::size_t from) {
    if (clean_known_ && from >= clean_query_ && (clean_found_ == NPOS || clean_found_ > from)) return clean_found_;
    clean_known_ = true;
    clean_query_ = from;
    std::size_t previous = from;
    for (;;) {
      const std::size_t close = close_far_.at_or_after(previous + 1);
      if (close == NPOS) {
        clean_found_ = NPOS;
        break;
      }
      const std::size_t open = open_far_.at_or_after(previous + 1);
      if (open == NPOS || open > close) {
        clean_found_ = close;
        break;
      }
      previous = close;
    }
    return clean_found_;
  }

  std::string_view text_;
  NextByte open_near_, close_near_, open_far_, close_far_;
  std::size_t resume_ = 0;
  bool exhausted_ = false;
  bool clean_known_ = false;
  std::size_t clean_query_ = 0;
  std::size_t clean_found_ = NPOS;
};

bool preceded_by(std::string_view text, std::size_t at, std::string_view word) {
  return at >= word.size() && std::memcmp(text.data() + at - word.size(), word.data(), word.size()) == 0;
}

}  // namespace

void AttributeMatches::clear() {
  class_name_quoted.clear();
  class_quoted.clear();
  class_name_braced.clear();
  class_braced.clear();
}

void scan_attributes(std::string_view text, AttributeMatches& out) {
  QuotedPass class_name_quoted(text), class_quoted(text);
  BracedPass class_name_braced(text), class_braced(text);
  const char* const data = text.data();
  const std::size_t size = text.size();
  // Every attempt is an "=" preceded by the attribute name and followed by a quote or brace.
  std::size_t equals = 0;
  while (equals + 1 < size) {
    const void* hit = std::memchr(data + equals, '=', size - equals - 1);
    if (!hit) break;
    equals = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    const std::size_t value = equals + 1;
    const char opener = data[value];
    const bool quoted = opener == '"' || opener == '\'' || opener == '`';
    if (quoted || opener == '{') {
      if (preceded_by(text, equals, "className")) {
        const std::size_t start = equals - 9;
        if (quoted) {
          class_name_quoted.attempt(start, value, out.class_name_quoted);
        } else {
          class_name_braced.attempt(start, value, out.class_name_braced);
        }
      } else if (preceded_by(text, equals, "class")) {
        const std::size_t start = equals - 5;
        if (quoted) {
          class_quoted.attempt(start, value, out.class_quoted);
        } else {
          class_braced.attempt(start, value, out.class_braced);
        }
      }
    }
    equals = value;
  }
}

void scan_templates(std::string_view text, std::vector<ClassMatch>& out) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  NextByte semicolon(text, ';');
  std::size_t resume = 0;
  std::size_t bang = 1;
  while (bang < size) {
    const void* hit = std::memchr(data + bang, '!', size - bang);
    if (!hit) break;
    bang = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    const std::size_t start = bang - 1;
    if (data[start] == 'q' && start >= resume) {
      const std::size_t end = semicolon.at_or_after(bang + 1);
      // No ";" after this "q!" means none after any later "q!" either.
      if (end == NPOS) break;
      out.push_back({start, end + 1, text.substr(start, end + 1 - start)});
      resume = end + 1;
      bang = resume + 1;
      continue;
    }
    ++bang;
  }
}

}  // namespace quorvane
