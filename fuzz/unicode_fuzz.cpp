// Fuzz target: the UTF-8 layer every file text passes first (validation, lossy conversion,
// decoding), checked against an independent decoder, and the text helpers built on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

// The well-formed sequence at pos: its length, or 0 with the length of its maximal invalid
// subpart (at least 1), after the table of well-formed byte sequences of the Unicode standard.
std::size_t reference_sequence(std::string_view s, std::size_t pos, std::size_t& invalid) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  // The caller must pass a pos inside s, since the lead byte is read without a bounds check; the
  // bytes after it are checked in the loop.
  const unsigned char lead = at(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds hold for the second byte only; the bytes after it may span the full 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a smaller second byte would be an overlong form; after 0xED a larger one would
    // encode a surrogate, U+D800 to U+DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // Likewise 0xF0 excludes overlong forms, and 0xF4 excludes values above U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    invalid = 1;
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const bool in_range = pos + k < s.size() && at(pos + k) >= (k == 1 ? low : 0x80) &&
                          at(pos + k) <= (k == 1 ? high : 0xBF);
    if (!in_range) {
      // The byte that broke the sequence is not counted, so it is read again as a possible lead.
      // E2 82 41 gives 2 here, and 0x41 then decodes as itself.
      invalid = k;
      return 0;
    }
  }
  return length;
}

// Trusts length to come from reference_sequence and checks nothing itself. E2 82 AC gives 0x2000 |
// 0x80 | 0x2C = U+20AC.
char32_t reference_value(std::string_view s, std::size_t pos, std::size_t length) {
  const auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + i])); };
  switch (length) {
    case 1: return at(0);
    case 2: return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
    case 3: return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
    default: return (at(0) & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
  }
}

bool is_white_space_at_front(std::string_view text) {
  std::size_t pos = 0;
  return !text.empty() && is_unicode_white_space(decode_utf8(text, pos));
}

bool is_white_space_at_back(std::string_view text) {
  // Steps back over the continuation bytes to the lead of the last character, which needs valid
  // UTF-8. Empty text stops before the decode call.
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) --start;
  std::size_t pos = start;
  return !text.empty() && is_unicode_white_space(decode_utf8(text, pos));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);

  // Reference decoding: code points (U+FFFD per maximal invalid subpart) and validity.
  std::vector<char32_t> expected;
  std::string expected_lossy;
  bool valid = true;
  // The header has no increment: both branches advance pos by at least one byte.
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t invalid = 0;
    const std::size_t length = reference_sequence(bytes, pos, invalid);
    if (length == 0) {
      valid = false;
      expected.push_back(0xFFFD);
      expected_lossy += "\xEF\xBF\xBD";
      pos += invalid;
    } else {
      expected.push_back(reference_value(bytes, pos, length));
      expected_lossy.append(bytes.substr(pos, length));
      pos += length;
    }
  }

  FUZZ_CHECK(is_valid_utf8(bytes) == valid);
  const std::string lossy = utf8_lossy(bytes);
  FUZZ_CHECK(lossy == expected_lossy);
  FUZZ_CHECK(is_valid_utf8(lossy));

  std::vector<char32_t> decoded;
  std::string encoded;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t before = pos;
    decoded.push_back(decode_utf8(bytes, pos));
    // Without progress on each call this loop would not end.
    FUZZ_CHECK(pos > before && pos <= bytes.size());
    append_utf8(encoded, decoded.back());
  }
  FUZZ_CHECK(decoded == expected);
  // Invalid subparts decode to U+FFFD, so encoding again gives the lossy text and not the input.
  FUZZ_CHECK(encoded == lossy);

  if (!valid) return 0;  // the text helpers work on UTF-8 text
  const std::string_view trimmed = trim_white_space(bytes);
  FUZZ_CHECK(trimmed.data() >= bytes.data() && trimmed.data() + trimmed.size() <= bytes.data() + bytes.size());
  FUZZ_CHECK(!is_white_space_at_front(trimmed) && !is_white_space_at_back(trimmed));
  // The last separator is U+2028, three bytes long, so that a multi-byte separator is covered too.
  for (std::string_view separator : {"_", "--", " ", "\xe2\x80\xa8"}) {
    const std::vector<std::string_view> pieces = split_text(bytes, separator);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) joined += separator;
      joined += pieces[i];
    }
    FUZZ_CHECK(joined == bytes);
    // n pieces mean n - 1 separators removed: "a_b_c" split at "_" shrinks from 5 bytes to 3.
    // Empty text must still yield one piece, or the subtraction would wrap.
    FUZZ_CHECK(replace_all_text(bytes, separator, "").size() == bytes.size() - (pieces.size() - 1) * separator.size());
  }
  return 0;
}
