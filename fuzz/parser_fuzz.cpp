// Fuzz target: class-token extraction from one source text. collect_classes (linear
// scanners) must give exactly what the five extraction patterns give pass by pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/parser/extraction_patterns.hpp"
#include "core/parser/parser_base.hpp"
#include "fuzz_check.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

const Parser& parser() {
  static const Parser handle = Parser::create();
  return handle;
}

// The extraction as the patterns define it, one collect_classes_by_regex pass each; false when
// the pattern engine could not finish (its match limit), which leaves no reference to compare.
bool collect_by_patterns(std::string_view text, std::vector<std::string>& tokens,
                         std::unordered_set<std::string>& seen) {
  return collect_classes_with_patterns(text, tokens, seen).has_value();
}

bool has_white_space(std::string_view piece) {
  std::size_t pos = 0;
  while (pos < piece.size()) {
    if (is_unicode_white_space(decode_utf8(piece, pos))) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  std::vector<std::string> tokens;
  std::unordered_set<std::string> seen;
  collect_classes(parser(), text, tokens, seen);
  FUZZ_CHECK(seen.size() == tokens.size());
  FUZZ_CHECK(collect_classes_of_text(parser(), text) == tokens);
  // Source files are read as UTF-8; other bytes need only be scanned safely, as above.
  if (!is_valid_utf8(text)) return 0;

  std::vector<std::string> expected;
  std::unordered_set<std::string> expected_seen;
  const bool reference = collect_by_patterns(text, expected, expected_seen);
  if (reference) FUZZ_CHECK(tokens == expected);

  // A second text sharing the accumulators adds nothing it already has.
  const std::size_t before = tokens.size();
  collect_classes(parser(), text, tokens, seen);
  FUZZ_CHECK(tokens.size() == before);

  for (const std::string& piece : split_class_list(text)) {
    FUZZ_CHECK(!piece.empty());
    FUZZ_CHECK(!has_white_space(piece));
  }
  const std::string stripped = strip_unbalanced_brackets(text);
  FUZZ_CHECK(stripped.size() <= text.size());
  FUZZ_CHECK(is_valid_utf8(stripped));
  return 0;
}
