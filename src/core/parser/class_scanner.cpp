// The extraction scanners. Every delimiter the patterns name is ASCII, and in UTF-8 an ASCII
// byte is always a whole character, so searching bytes finds what the patterns find.
//
// Linearity: each search for a delimiter goes through a NextByte cache whose queries only move
// forward, so every region of the text is searched at most once per cache, however many
// attempts start inside it.
#include "core/parser/class_scanner.hpp"
#include "core/parser/class_scanner_test_hooks.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvane {
namespace {

constexpr std::size_t NPOS = std::string_view::npos;

// The first position at or after `from` holding the byte. Values are short, so an inline
// sixteen-byte loop beats a library call; long distances go to memchr.
std::size_t find_byte(std::string_view text, std::size_t from, char byte) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  for (std::size_t blocks = 0; at + 16 <= size && blocks < 8; at += 16, ++blocks) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
#endif
  if (at >= size) return NPOS;
  const void* hit = std::memchr(data + at, byte, size - at);
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : NPOS;
}

// The first position at or after a query that holds one byte value. Answers from the last
// search while it is still the first occurrence, so forward-moving queries cost linear time.
class NextByte {
 public:
  NextByte(std::string_view text, char byte) : text_(text), byte_(byte) {}

  std::size_t at_or_after(std::size_t from) {
    if (searched_ && from >= query_ && (found_ == NPOS || found_ >= from)) return found_;
    query_ = from;
    searched_ = true;
    found_ = find_byte(text_, from, byte_);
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
  // "}" after an attempt's start, and attempts come in text order.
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

// `(q![^;]*;)`: a template runs to the next ";"; with none left, no later "q!" matches either.
class TemplatePass {
 public:
  explicit TemplatePass(std::string_view text) : text_(text), semicolon_(text, ';') {}

  void attempt(std::size_t start, std::vector<ClassMatch>& out) {
    if (start < resume_ || exhausted_) return;
    const std::size_t end = semicolon_.at_or_after(start + 2);
    if (end == NPOS) {
      exhausted_ = true;
      return;
    }
    out.push_back({start, end + 1, text_.substr(start, end + 1 - start)});
    resume_ = end + 1;
  }

 private:
  std::string_view text_;
  NextByte semicolon_;
  std::size_t resume_ = 0;
  bool exhausted_ = false;
};

bool preceded_by(std::string_view text, std::size_t at, std::string_view word) {
  return at >= word.size() && std::memcmp(text.data() + at - word.size(), word.data(), word.size()) == 0;
}

// Every attempt of every pass starts at a byte pair: "=" followed by a quote, a backtick or "{"
// (then preceded by an attribute name), or "q!".
struct Scan {
  explicit Scan(std::string_view text, ClassMatches& out)
      : text(text), out(out), class_name_quoted(text), class_quoted(text), templates(text),
        class_name_braced(text), class_braced(text) {}

  void candidate(std::size_t at) {
    const char first = text[at];
    const char second = text[at + 1];
    if (first == 'q') {
      templates.attempt(at, out.templates);
      return;
    }
    const std::size_t value = at + 1;
    const bool braced = second == '{';
    if (preceded_by(text, at, "className")) {
      if (braced) {
        class_name_braced.attempt(at - 9, value, out.class_name_braced);
      } else {
        class_name_quoted.attempt(at - 9, value, out.class_name_quoted);
      }
    } else if (preceded_by(text, at, "class")) {
      if (braced) {
        class_braced.attempt(at - 5, value, out.class_braced);
      } else {
        class_quoted.attempt(at - 5, value, out.class_quoted);
      }
    }
  }

  std::string_view text;
  ClassMatches& out;
  QuotedPass class_name_quoted, class_quoted;
  TemplatePass templates;
  BracedPass class_name_braced, class_braced;
};

bool is_candidate(char first, char second) {
  if (first == '=') return second == '"' || second == '\'' || second == '`' || second == '{';
  return first == 'q' && second == '!';
}

}  // namespace

#if defined(__x86_64__)
// Thirty-two pair tests at a time where the processor has AVX2; returns where it stopped.
__attribute__((target("avx2"))) std::size_t scan_wide(std::string_view text, Scan& scan) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const __m256i equals = _mm256_set1_epi8('='), q = _mm256_set1_epi8('q'), bang = _mm256_set1_epi8('!');
  const __m256i dquote = _mm256_set1_epi8('"'), squote = _mm256_set1_epi8('\''), backtick = _mm256_set1_epi8('`'),
                brace = _mm256_set1_epi8('{');
  std::size_t at = 0;
  for (; at + 33 <= size; at += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 1));
    const __m256i opens =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(second, dquote), _mm256_cmpeq_epi8(second, squote)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(second, backtick), _mm256_cmpeq_epi8(second, brace)));
    const __m256i hits = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(first, equals), opens),
                                         _mm256_and_si256(_mm256_cmpeq_epi8(first, q), _mm256_cmpeq_epi8(second, bang)));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hits));
    while (mask) {
      scan.candidate(at + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
  return at;
}

bool has_avx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}
#endif

void scan_class_matches(std::string_view text, ClassMatches& out, ScanWidth width) {
  Scan scan(text, out);
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
#if defined(__x86_64__)
  if (width == ScanWidth::Widest && has_avx2()) at = scan_wide(text, scan);
#endif
#if defined(__SSE2__)
  // Sixteen pair tests at a time; candidates are rare, so the loop runs at memory speed.
  if (width == ScanWidth::Bytes) at = size;
  const __m128i equals = _mm_set1_epi8('='), q = _mm_set1_epi8('q'), bang = _mm_set1_epi8('!');
  const __m128i dquote = _mm_set1_epi8('"'), squote = _mm_set1_epi8('\''), backtick = _mm_set1_epi8('`'),
                brace = _mm_set1_epi8('{');
  for (; at + 17 <= size; at += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
    const __m128i opens = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(second, dquote), _mm_cmpeq_epi8(second, squote)),
                                       _mm_or_si128(_mm_cmpeq_epi8(second, backtick), _mm_cmpeq_epi8(second, brace)));
    const __m128i hits = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(first, equals), opens),
                                      _mm_and_si128(_mm_cmpeq_epi8(first, q), _mm_cmpeq_epi8(second, bang)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    while (mask) {
      scan.candidate(at + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  if (width == ScanWidth::Bytes) at = 0;
  for (; at + 1 < size; ++at) {
    if (is_candidate(data[at], data[at + 1])) scan.candidate(at);
  }
}

void scan_class_matches(std::string_view text, ClassMatches& out) { scan_class_matches(text, out, ScanWidth::Widest); }

}  // namespace quorvane
