// From captured values to the distinct tokens of one text: splitting at Unicode White_Space,
// bracket clean-up of braced pieces, and de-duplication by views into the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/parser/class_scanner.hpp"
#include "platform/unicode.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane {

// Calls fn(piece) for each non-empty piece of the text between White_Space characters.
template <class Fn>
void for_each_class_piece(std::string_view text, Fn&& fn) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t piece_start = 0;
  // A byte below 0x21 or from 0x80 up may start White_Space; the others never do.
  const auto visit = [&](std::size_t at) {
    if (at < piece_start) return;  // inside a White_Space character already passed
    if (const std::size_t space = white_space_length_at(text, at)) {
      if (at > piece_start) fn(text.substr(piece_start, at - piece_start));
      piece_start = at + space;
    }
  };
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(0x21);
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    // Signed comparison: bytes from 0x80 up are negative.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(limit, bytes)));
    while (mask) {
      visit(at + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; at < size; ++at) {
    const auto byte = static_cast<unsigned char>(data[at]);
    if (byte < 0x21 || byte >= 0x80) visit(at);
  }
  if (size > piece_start) fn(text.substr(piece_start, size - piece_start));
}

// Scratch space for bracket clean-up, reused from piece to piece.
struct StripScratch {
  std::string out;
  std::vector<std::size_t> specials;  // positions of quotes and brackets
  std::vector<char> keep;             // per special: kept as one of a matching pair
  std::vector<std::size_t> stack;
};

// The text of strip_unbalanced_brackets: a view into `text` when the kept characters are one
// run of it (as for a quoted word such as 'c=red'), otherwise a view of scratch.out.
std::string_view strip_brackets(std::string_view text, StripScratch& scratch);

// An open-addressing set of views; the viewed bytes must outlive the set.
class ViewSet {
 public:
  ViewSet();
  // Empties the set, with room for about `count` texts before it grows; a set that grew far
  // past that for an earlier text gives its memory back.
  void clear(std::size_t count);
  // Gives the memory back when the set has more than `slots` slots.
  void release_if_larger(std::size_t slots);
  // True when the text was not in the set yet; the set then keeps a view of it.
  bool insert(std::string_view text) { return insert_hashed(text, hash(text)); }
  // The same with the text's hash() already known.
  bool insert_hashed(std::string_view text, std::uint64_t h) {
    return insert_stable(text, h, [&] { return text; });
  }
  // The same, for text that may not live long: on a miss, stable() gives a lasting copy.
  template <class Stable>
  bool insert_stable(std::string_view text, std::uint64_t h, Stable&& stable);

  static std::uint64_t hash(std::string_view text);

 private:
  struct Entry {
    const char* data;
    std::size_t size;
    std::uint64_t hash;
  };
  static std::uint64_t load(const char* p, std::size_t n) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, n);
    return v;
  }
  static bool same(const Entry& entry, std::string_view text);
  void grow();

  // Probing reads the small tag array first (0 marks a free slot); entries only on a tag match.
  std::vector<std::uint32_t> tags_;
  std::vector<Entry> entries_;
  std::size_t count_ = 0;
};

// A fast 64-bit hash in the manner of wyhash: the bytes are read as (possibly overlapping)
// words and folded by full 64x64->128-bit multiplications, so a short text costs one multiply.
inline std::uint64_t ViewSet::hash(std::string_view text) {
  constexpr std::uint64_t K0 = 0xA0761D6478BD642Full, K1 = 0xE7037ED1A0B428DBull, K2 = 0x8EBC6AF09C88C6E3ull;
  const auto mum = [](std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  };
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t seed = K0 ^ n;
  std::uint64_t a;
  std::uint64_t b;
  if (n <= 16) {
    if (n >= 8) {
      a = load(p, 8);
      b = load(p + n - 8, 8);
    } else if (n >= 4) {
      a = load(p, 4);
      b = load(p + n - 4, 4);
    } else if (n > 0) {
      a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
          (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) | static_cast<unsigned char>(p[n - 1]);
      b = 0;
    } else {
      a = b = 0;
    }
  } else {
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) seed = mum(load(p + i, 8) ^ K1, load(p + i + 8, 8) ^ seed);
    a = load(p + n - 16, 8);
    b = load(p + n - 8, 8);
  }
  return mum(K1 ^ n, mum(a ^ K1, b ^ seed) ^ K2);
}

inline bool ViewSet::same(const Entry& entry, std::string_view text) {
  const std::size_t n = text.size();
  if (entry.size != n) return false;
  const char* a = entry.data;
  const char* b = text.data();
  // Short texts, the usual case, compare as overlapping words.
  if (n >= 8 && n <= 32) {
    if (n > 16 && (load(a + 8, 8) != load(b + 8, 8) || load(a + n - 16, 8) != load(b + n - 16, 8))) return false;
    return load(a, 8) == load(b, 8) && load(a + n - 8, 8) == load(b + n - 8, 8);
  }
  if (n >= 4 && n < 8) return load(a, 4) == load(b, 4) && load(a + n - 4, 4) == load(b + n - 4, 4);
  return n == 0 || std::memcmp(a, b, n) == 0;
}

template <class Stable>
bool ViewSet::insert_stable(std::string_view text, std::uint64_t h, Stable&& stable) {
  if ((count_ + 1) * 2 > tags_.size()) grow();
  const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32) | 1u;
  const std::size_t mask = tags_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    if (tags_[i] == 0) {
      const std::string_view kept = stable();
      tags_[i] = tag;
      entries_[i] = {kept.data(), kept.size(), h};
      ++count_;
      return true;
    }
    if (tags_[i] == tag && same(entries_[i], text)) return false;
  }
}

// Stable storage for copied texts: fixed blocks that are kept, and reused after clear().
class TextArena {
 public:
  std::string_view store(std::string_view text);
  void clear();

 private:
  static constexpr std::size_t BLOCK = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> large_;  // texts longer than a block, freed by clear()
  std::size_t block_ = 0;                       // the block being filled
  std::size_t used_ = 0;                        // bytes used in it
};

// Gathers the distinct tokens of one text in pass order. A braced piece is remembered before
// clean-up (cleaning is a function of the piece), so each distinct piece is cleaned once.
class TokenSink {
 public:
  // Empties the sink for a new text whose values have these total lengths (plain and braced).
  // A sink is meant to be reused: its sets keep their memory from text to text.
  void reset(std::size_t plain_bytes, std::size_t braced_bytes);
  // After a text: gives back memory that only an unusually large text needed.
  void trim();
  void add_split(const std::vector<ClassMatch>& matches);
  void add_whole(const std::vector<ClassMatch>& matches);
  void add_split_braced(const std::vector<ClassMatch>& matches);

  // The distinct tokens so far, in first-seen order; views into the text or into the sink.
  const std::vector<std::string_view>& tokens() const { return tokens_; }

  // Appends the tokens that `seen` lacks to `out` and to `seen`.
  void append_unseen(std::vector<std::string>& out, std::unordered_set<std::string>& seen) const;

 private:
  void add_token(std::string_view token);
  void add_braced_piece(std::string_view piece);

  ViewSet distinct_;
  ViewSet braced_pieces_;
  std::vector<std::string_view> tokens_;
  TextArena cleaned_;  // stable storage for cleaned pieces that are not views
  StripScratch scratch_;
};

// Distinct tokens gathered across many texts, in first-seen order, owning their bytes. The
// set indexes the list, so a token already present costs a hash and a compare, never a copy;
// both grow geometrically.
class TokenList {
 public:
  TokenList();
  // Adds the token unless present; `h` is ViewSet::hash(token). True when it was new.
  bool add(std::string_view token, std::uint64_t h);
  bool add(std::string_view token) { return add(token, ViewSet::hash(token)); }
  std::size_t size() const { return tokens_.size(); }
  const std::vector<std::string>& tokens() const { return tokens_; }
  std::vector<std::string> take() { return std::move(tokens_); }

 private:
  void grow();

  std::vector<std::string> tokens_;
  std::vector<std::uint64_t> hashes_;  // per token, so growing never hashes again
  std::vector<std::uint32_t> slots_;   // index + 1 into tokens_, 0 marks a free slot
};

}  // namespace quorvane
