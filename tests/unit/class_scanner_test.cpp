// Differential test: the linear scanners against the extraction patterns run by PCRE2, over
// generated HTML and JSX snippets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "core/parser/class_scanner.hpp"
#include "core/parser/class_scanner_test_hooks.hpp"
#include "core/parser/extraction_patterns.hpp"
#include "core/parser/parser_base.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

// A copy of a text in a heap block of exactly its size: a std::string may have spare capacity
// after its bytes, where the address sanitizer would not see a vector load read past the end.
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view text) : bytes_(new char[text.size()]), size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.get());
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

// Matches of a pattern as the scanners report them, taken from PCRE2.
std::vector<ClassMatch> pattern_matches(const Regex& pattern, std::string_view text, CaptureMode mode) {
  std::vector<ClassMatch> matches;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const auto found = pattern.find(text, pos, pos > 0);
    if (!found) {
      ADD_FAILURE() << found.error().text();
      break;
    }
    const auto& m = *found;
    if (!m) break;
    std::string_view capture = mode == CaptureMode::Quoted
                                   ? m->group(2).value_or(m->group(3).value_or(m->group_or_empty(4)))
                                   : m->group_or_empty(1);
    matches.push_back({m->start(), m->end(), capture});
    pos = m->end() > m->start() ? m->end() : m->end() + 1;
  }
  return matches;
}

// Fragments of markup, code and running text, weighted toward the delimiters the patterns use.
const std::vector<std::string> FRAGMENTS = {
    "class=", "className=", "class", "Name", "=", "\"", "'", "`", "{", "}", "{", "}", "q!", "q", "!", ";",
    " ", "  ", "\n", "\r\n", "\t", "\u00A0", "\u3000", "\u2028", "\u0085", "\u200B", "a", "p=1rem", "c=red",
    "md__hover:bg-c=#fff", "é", "日本", "(", ")", "[", "]", "+", "?", ":", "<div ", ">", "</div>", "${x}",
    "q!c=red--p=1;", "class=\"", "className={", "class={", "className='", "class=`", "=$", "-", "--", "x",
};

std::string random_snippet(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> length(0, 40);
  std::uniform_int_distribution<std::size_t> pick(0, FRAGMENTS.size() - 1);
  std::string text;
  for (std::size_t n = length(rng); n > 0; --n) text += FRAGMENTS[pick(rng)];
  return text;
}

// Realistic JSX and HTML with the usual mistakes: unclosed values, nested braces, templates.
std::string jsx_snippet(std::mt19937& rng) {
  const std::vector<std::string> values = {
      "'p=1rem c=red'", "`m=0 ${on ? 'c=red' : ''}`", "{cx('a', {b: on})}", "{`x ${y}`}",
      "{'p=1rem ' + (on ? 'c=red' : '')}", "\"flex md__d=grid\"", "{{a: 1}}", "{a {b {c}} d}", "{x",
      "\"unclosed", "{styles.card}", "{`` ``}", "''", "{}",
  };
  const std::vector<std::string> text = {
      "<p>q!c=red--p=1rem;</p>", "if (a q!== b) {", "return x;", "\n", "<span>é\u00A0日</span>", " q!hover:c=blue; ",
  };
  std::uniform_int_distribution<int> count(1, 8);
  std::uniform_int_distribution<int> coin(0, 3);
  std::string out;
  for (int n = count(rng); n > 0; --n) {
    const int kind = coin(rng);
    if (kind == 3) {
      out += text[rng() % text.size()];
      continue;
    }
    out += kind == 0 ? "<div className=" : kind == 1 ? "<a class=" : "<b subclass=";
    out += values[rng() % values.size()];
    out += ">";
  }
  return out;
}

// The tokens of collect_classes and collect_classes_of_text against the five passes run by PCRE2.
// The 16-byte and byte-at-a-time scans find exactly what the widest scan found.
void expect_same_at_narrower_widths(std::string_view text, const ClassMatches& found) {
  for (ScanWidth width : {ScanWidth::Sixteen, ScanWidth::Bytes}) {
    ClassMatches narrow;
    scan_class_matches(text, narrow, width);
    EXPECT_EQ(narrow.class_name_quoted, found.class_name_quoted);
    EXPECT_EQ(narrow.class_quoted, found.class_quoted);
    EXPECT_EQ(narrow.templates, found.templates);
    EXPECT_EQ(narrow.class_name_braced, found.class_name_braced);
    EXPECT_EQ(narrow.class_braced, found.class_braced);
  }
}

void expect_same_tokens(const Parser& parser, const std::string& text) {
  std::vector<std::string> fast;
  std::unordered_set<std::string> fast_seen;
  const ExactCopy exact(text);
  collect_classes(parser, exact.view(), fast, fast_seen);
  std::vector<std::string> reference;
  std::unordered_set<std::string> reference_seen;
  ASSERT_TRUE(collect_classes_with_patterns(text, reference, reference_seen));
  EXPECT_EQ(fast, reference);
  EXPECT_EQ(collect_classes_of_text(parser, exact.view()), reference);
}

// Delimiters among bytes the splitter must look at twice: NUL and other controls, characters
// next to White_Space ones in code or bytes, White_Space itself, and (when `broken`) pieces of
// UTF-8 sequences, overlongs, surrogates and values past U+10FFFF.
std::string byte_snippet(std::mt19937& rng, bool broken) {
  static const std::vector<std::string> valid = {
      "class=", "className=", "class={", "className={", "class=\"", "className='", "=", "\"", "'", "`", "{", "}",
      "q!", ";", "(", ")", "[", "]", "a", "c=red", " ", "\n", std::string("\0", 1), "\x01", "\x1C", "\x1F",
      "\x7F", "\u0084", "\u0085", "\u0086", "\u009F", "\u00A0", "\u00A1", "\u1680", "\u1681", "\u180E",
      "\u1FFF", "\u2000", "\u2009", "\u200A", "\u200B", "\u2027", "\u2028", "\u2029", "\u202A", "\u202F",
      "\u205E", "\u205F", "\u2060", "\u2FFF", "\u3000", "\u3001", "\u00C2", "\u00E2", "\uFEFF", "\U0001F600",
  };
  static const std::vector<std::string> invalid = {
      "\xFF", "\xFE", "\x80", "\xA0", "\x85", "\xC2", "\xE2", "\xE2\x80", "\xE3\x80", "\xE1\x9A", "\xC0\x80",
      "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xF0\x9F",
  };
  std::uniform_int_distribution<std::size_t> length(0, 60);
  std::string text;
  for (std::size_t n = length(rng); n > 0; --n) {
    if (broken && rng() % 5 == 0) {
      text += invalid[rng() % invalid.size()];
    } else {
      text += valid[rng() % valid.size()];
    }
  }
  return text;
}

// A braced piece that clean-up must copy: a quote in its middle and an unmatched bracket.
std::string fmt_piece(std::size_t k) {
  return "'m=" + std::to_string(k) + "'px(" + std::to_string(k % 97) + " ";
}

// Snippets in which each pass (in pass order) found at least one match.
using PassHits = std::array<int, 5>;

void expect_same_matches(const Parser& parser, const std::string& text, PassHits& hits) {
  const ExtractionPatterns& patterns = extraction_patterns();
  // The captures are compared by their bytes, so they may view the copy.
  const ExactCopy exact(text);
  ClassMatches found;
  scan_class_matches(exact.view(), found);
  EXPECT_EQ(found.class_name_quoted, pattern_matches(patterns.class_name_quoted_regex, text, CaptureMode::Quoted));
  EXPECT_EQ(found.class_quoted, pattern_matches(patterns.class_quoted_regex, text, CaptureMode::Quoted));
  EXPECT_EQ(found.templates, pattern_matches(patterns.template_regex, text, CaptureMode::Template));
  EXPECT_EQ(found.class_name_braced, pattern_matches(patterns.class_name_braced_regex, text, CaptureMode::Braced));
  EXPECT_EQ(found.class_braced, pattern_matches(patterns.class_braced_regex, text, CaptureMode::Braced));
  hits[0] += !found.class_name_quoted.empty();
  hits[1] += !found.class_quoted.empty();
  hits[2] += !found.templates.empty();
  hits[3] += !found.class_name_braced.empty();
  hits[4] += !found.class_braced.empty();
  expect_same_at_narrower_widths(exact.view(), found);

  expect_same_tokens(parser, text);
}

TEST(ClassScannerTest, AgreesWithThePatternsOnGeneratedSnippets) {
  const Parser parser = Parser::create();
  std::mt19937 rng(20240611);
  PassHits hits{};
  for (int i = 0; i < 60000; ++i) {
    const std::string text = i % 2 == 0 ? random_snippet(rng) : jsx_snippet(rng);
    SCOPED_TRACE(testing::Message() << "snippet " << i << ": " << text);
    expect_same_matches(parser, text, hits);
    if (HasFailure()) break;  // one snippet shows the fault; the rest would repeat it
  }
  // The generator must exercise every pass, or agreement proves little.
  for (int pass_hits : hits) EXPECT_GT(pass_hits, 3000);
}

TEST(ClassScannerTest, AgreesOnConcatenationsOfSnippets) {
  // Longer texts, where attempts start inside earlier failed attempts and matches.
  const Parser parser = Parser::create();
  std::mt19937 rng(7);
  PassHits hits{};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int k = 0; k < 20; ++k) text += k % 2 ? random_snippet(rng) : jsx_snippet(rng);
    SCOPED_TRACE(testing::Message() << "text " << i << ": " << text);
    expect_same_matches(parser, text, hits);
    if (HasFailure()) break;
  }
}

TEST(ClassScannerTest, AgreesOnControlBytesAndCharactersNearWhiteSpace) {
  const Parser parser = Parser::create();
  std::mt19937 rng(31);
  PassHits hits{};
  for (int i = 0; i < 30000; ++i) {
    const std::string text = byte_snippet(rng, false);
    SCOPED_TRACE(testing::Message() << "snippet " << i << ": " << testing::PrintToString(text));
    expect_same_matches(parser, text, hits);
    if (HasFailure()) break;
  }
}

// The engine only scans UTF-8 (it refuses files that are not), but any bytes must be scanned
// safely: the three scan widths agree on them, and the same text read with replacement
// characters agrees with the patterns.
TEST(ClassScannerTest, ScansBytesThatAreNotUtf8Safely) {
  const Parser parser = Parser::create();
  std::mt19937 rng(37);
  PassHits hits{};
  int broken_captures = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::string text = byte_snippet(rng, true);
    SCOPED_TRACE(testing::Message() << "snippet " << i << ": " << testing::PrintToString(text));
    const ExactCopy exact(text);
    ClassMatches found;
    scan_class_matches(exact.view(), found);
    expect_same_at_narrower_widths(exact.view(), found);
    for (const auto* list : {&found.class_name_quoted, &found.class_quoted, &found.templates,
                             &found.class_name_braced, &found.class_braced}) {
      for (const ClassMatch& m : *list) broken_captures += !is_valid_utf8(m.capture);
    }
    std::vector<std::string> tokens;
    std::unordered_set<std::string> seen;
    collect_classes(parser, exact.view(), tokens, seen);
    EXPECT_EQ(collect_classes_of_text(parser, exact.view()), tokens);
    expect_same_matches(parser, utf8_lossy(text), hits);
    if (HasFailure()) break;
  }
  EXPECT_GT(broken_captures, 1000);  // the generator must put broken sequences inside values
}

// Long texts between short ones: the per-thread sets, lists and arenas grow, give memory back
// and are reused, and no token of an earlier text may show in a later one.
TEST(ClassScannerTest, AgreesOnLongTextsBetweenShortOnes) {
  const Parser parser = Parser::create();
  std::mt19937 rng(41);
  for (int i = 0; i < 24; ++i) {
    std::string text;
    if (i % 2 == 1) {
      text = jsx_snippet(rng);
    } else {
      const std::size_t size = std::size_t{1} << (14 + i % 8);  // 16 KB to 2 MB
      if (i % 6 == 0) {
        // One braced value of many distinct pieces that need cleaning.
        text = "className={";
        for (std::size_t k = 0; text.size() < size; ++k) {
          text += fmt_piece(k);
        }
        text += "}";
      }
      while (text.size() < size) text += i % 4 == 0 ? random_snippet(rng) : jsx_snippet(rng);
    }
    SCOPED_TRACE(testing::Message() << "text " << i << " of " << text.size() << " bytes");
    expect_same_tokens(parser, text);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace quorvane
