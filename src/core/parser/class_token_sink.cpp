// Splitting, clean-up and de-duplication of captured class values. Every byte test here is
// on ASCII bytes or on whole UTF-8 sequences, so working on bytes gives the character results.
#include "core/parser/class_token_sink.hpp"

#include <algorithm>
#include <array>
#include <cstring>


#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane {
namespace {

enum : unsigned char { PLAIN = 0, QUOTE = 1, OPENER = 2, CLOSER = 4 };

constexpr std::array<unsigned char, 256> CHAR_KIND = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {'"', '\'', '`'}) table[c] = QUOTE;
  for (unsigned char c : {'(', '[', '{'}) table[c] = OPENER;
  for (unsigned char c : {')', ']', '}'}) table[c] = CLOSER;
  return table;
}();

// Appends the positions of the quotes, backticks and brackets of the text to `out`.
void find_specials(std::string_view text, std::vector<std::size_t>& out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, so the work per byte stays a few vector operations and only the
  // special characters cost a branch.
  const auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i quotes = _mm_or_si128(_mm_or_si128(eq(v, '"'), eq(v, '\'')), eq(v, '`'));
    const __m128i round_square = _mm_or_si128(_mm_or_si128(eq(v, '('), eq(v, ')')), _mm_or_si128(eq(v, '['), eq(v, ']')));
    const __m128i curly = _mm_or_si128(eq(v, '{'), eq(v, '}'));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quotes, _mm_or_si128(round_square, curly))));
    while (mask) {
      out.push_back(i + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (CHAR_KIND[static_cast<unsigned char>(text[i])] != PLAIN) out.push_back(i);
  }
}

}  // namespace

std::string_view strip_brackets(std::string_view text, StripScratch& scratch) {
  std::vector<std::size_t>& specials = scratch.specials;
  specials.clear();
  find_specials(text, specials);
  if (specials.empty()) return text;

  // One stack for the three bracket kinds: a closer pops whatever opener is on top, and only a
  // matching pair is kept. The stack holds indexes into `specials`.
  std::vector<char>& keep = scratch.keep;
  keep.assign(specials.size(), 0);
  std::vector<std::size_t>& stack = scratch.stack;
  stack.clear();
  for (std::size_t k = 0; k < specials.size(); ++k) {
    const char c = text[specials[k]];
    const unsigned kind = CHAR_KIND[static_cast<unsigned char>(c)];
    if (kind == OPENER) {
      stack.push_back(k);
    } else if (kind == CLOSER && !stack.empty()) {
      const std::size_t opener_index = stack.back();
      stack.pop_back();
      const char opener = text[specials[opener_index]];
      if ((opener == '(' && c == ')') || (opener == '[' && c == ']') || (opener == '{' && c == '}')) {
        keep[opener_index] = 1;
        keep[k] = 1;
      }
    }
  }

  // Dropped characters only at the two ends leave a view of the text; others need a copy.
  std::size_t lead = 0;  // characters dropped from the start
  std::size_t k = 0;     // specials from k on are not part of that leading run
  while (k < specials.size() && !keep[k] && specials[k] == lead) {
    ++k;
    ++lead;
  }
  std::size_t end = text.size();  // one past the last kept character
  std::size_t j = specials.size();
  while (j > k && !keep[j - 1] && specials[j - 1] == end - 1) {
    --j;
    --end;
  }
  bool inner_drop = false;
  for (std::size_t m = k; m < j; ++m) {
    if (!keep[m]) {
      inner_drop = true;
      break;
    }
  }
  if (!inner_drop) return text.substr(lead, end - lead);
  scratch.out.clear();
  std::size_t from = lead;
  for (std::size_t m = k; m < j; ++m) {
    if (keep[m]) continue;
    scratch.out.append(text.substr(from, specials[m] - from));
    from = specials[m] + 1;
  }
  scratch.out.append(text.substr(from, end - from));
  return scratch.out;
}

ViewSet::ViewSet() : tags_(512, 0), entries_(512) {}

void ViewSet::clear(std::size_t count) {
  std::size_t slots = 512;
  while (slots < count * 2) slots *= 2;
  if (slots > tags_.size() || tags_.size() > std::max<std::size_t>(slots * 8, 1 << 16)) {
    tags_.assign(slots, 0);
    entries_.resize(slots);
    entries_.shrink_to_fit();
    tags_.shrink_to_fit();
  } else {
    std::fill(tags_.begin(), tags_.end(), 0);
  }
  count_ = 0;
}

void ViewSet::release_if_larger(std::size_t slots) {
  if (tags_.size() <= slots) return;
  std::vector<std::uint32_t>(512, 0).swap(tags_);
  std::vector<Entry>(512).swap(entries_);
  count_ = 0;
}

void ViewSet::grow() {
  std::vector<std::uint32_t> old_tags(tags_.size() * 2, 0);
  std::vector<Entry> old_entries(entries_.size() * 2);
  old_tags.swap(tags_);
  old_entries.swap(entries_);
  const std::size_t mask = tags_.size() - 1;
  for (std::size_t k = 0; k < old_tags.size(); ++k) {
    if (!old_tags[k]) continue;
    std::size_t i = old_entries[k].hash & mask;
    while (tags_[i]) i = (i + 1) & mask;
    tags_[i] = old_tags[k];
    entries_[i] = old_entries[k];
  }
}

std::string_view TextArena::store(std::string_view text) {
  if (text.size() > BLOCK) {
    large_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(large_.back().get(), text.data(), text.size());
    return {large_.back().get(), text.size()};
  }
  if (blocks_.empty() || used_ + text.size() > BLOCK) {
    if (!blocks_.empty()) ++block_;
    if (block_ == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(BLOCK));
    used_ = 0;
  }
  char* at = blocks_[block_].get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, text.size()};
}

void TextArena::clear() {
  large_.clear();
  // Keep one block for the next text; more stay only while a text needed them.
  if (blocks_.size() > 4) blocks_.resize(4);
  block_ = 0;
  used_ = 0;
}

void TokenSink::reset(std::size_t plain_bytes, std::size_t braced_bytes) {
  // Distinct pieces are far fewer than the bytes of the values; the sets grow if a text holds
  // more. The cap keeps a huge value of a few repeated pieces from taking memory it never uses.
  constexpr std::size_t CAP = 1 << 14;
  distinct_.clear(std::min((plain_bytes + braced_bytes) / 32, CAP));
  braced_pieces_.clear(std::min(braced_bytes / 32, CAP));
  tokens_.clear();
  cleaned_.clear();
}

void TokenSink::trim() {
  constexpr std::size_t LIMIT = 1 << 16;
  if (tokens_.capacity() > LIMIT) std::vector<std::string_view>().swap(tokens_);
  distinct_.release_if_larger(LIMIT);
  braced_pieces_.release_if_larger(LIMIT);
  cleaned_.clear();
  if (scratch_.out.capacity() > LIMIT) std::string().swap(scratch_.out);
  if (scratch_.specials.capacity() > LIMIT) std::vector<std::size_t>().swap(scratch_.specials);
  if (scratch_.keep.capacity() > LIMIT) std::vector<char>().swap(scratch_.keep);
  if (scratch_.stack.capacity() > LIMIT) std::vector<std::size_t>().swap(scratch_.stack);
}

void TokenSink::add_token(std::string_view token) {
  if (!distinct_.insert(token)) return;
  tokens_.push_back(token);
}

void TokenSink::add_braced_piece(std::string_view piece) {
  const std::uint64_t piece_hash = ViewSet::hash(piece);
  if (!braced_pieces_.insert_hashed(piece, piece_hash)) return;
  const std::string_view cleaned = strip_brackets(piece, scratch_);
  if (cleaned.data() != scratch_.out.data() || cleaned.empty()) {
    // A view of the text; a piece that needed no cleaning keeps its hash.
    const std::uint64_t h = cleaned.size() == piece.size() ? piece_hash : ViewSet::hash(cleaned);
    if (distinct_.insert_hashed(cleaned, h)) tokens_.push_back(cleaned);
    return;
  }
  std::string_view stored;
  if (distinct_.insert_stable(cleaned, ViewSet::hash(cleaned), [&] { return stored = cleaned_.store(cleaned); })) {
    tokens_.push_back(stored);
  }
}

void TokenSink::add_split(const std::vector<ClassMatch>& matches) {
  for (const ClassMatch& m : matches) for_each_class_piece(m.capture, [&](std::string_view piece) { add_token(piece); });
}

void TokenSink::add_whole(const std::vector<ClassMatch>& matches) {
  for (const ClassMatch& m : matches) add_token(m.capture);
}

void TokenSink::add_split_braced(const std::vector<ClassMatch>& matches) {
  for (const ClassMatch& m : matches) {
    for_each_class_piece(m.capture, [&](std::string_view piece) { add_braced_piece(piece); });
  }
}

void TokenSink::append_unseen(std::vector<std::string>& out, std::unordered_set<std::string>& seen) const {
  // No reserve here: called once per file, an exact reserve would rehash the set and move the
  // list every time; left to themselves both grow geometrically.
  std::string key;
  for (std::string_view token : tokens_) {
    key.assign(token);  // reuses one buffer: no allocation for a token already seen
    if (const auto [at, inserted] = seen.insert(key); inserted) out.push_back(*at);
  }
}

TokenList::TokenList() : slots_(1024, 0) {}

bool TokenList::add(std::string_view token, std::uint64_t h) {
  if ((tokens_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) {
      slots_[i] = static_cast<std::uint32_t>(tokens_.size() + 1);
      tokens_.emplace_back(token);
      hashes_.push_back(h);
      return true;
    }
    if (hashes_[slot - 1] == h && tokens_[slot - 1] == token) return false;
  }
}

void TokenList::grow() {
  std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t k = 0; k < tokens_.size(); ++k) {
    std::size_t i = hashes_[k] & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = static_cast<std::uint32_t>(k + 1);
  }
  slots_.swap(slots);
}

}  // namespace quorvane
