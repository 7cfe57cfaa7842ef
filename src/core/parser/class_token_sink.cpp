// Splitting, clean-up and de-duplication of captured class values. Every byte test here is
// on ASCII bytes or on whole UTF-8 sequences, so working on bytes gives the character results.
#include "core/parser/class_token_sink.hpp"

#include <array>
#include <cstring>

namespace quorvane {
namespace {

bool is_bracket_or_quote(char c) {
  switch (c) {
    case '(': case ')': case '[': case ']': case '{': case '}': case '"': case '\'': case '`':
      return true;
    default:
      return false;
  }
}

bool needs_stripping(std::string_view text) {
  for (char c : text) {
    if (is_bracket_or_quote(c)) return true;
  }
  return false;
}

std::uint64_t load(const char* p, std::size_t n) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// A fast 64-bit hash: eight bytes per step, the tail read as overlapping whole words so no
// byte-wise copy stalls the load.
std::uint64_t hash_bytes(std::string_view text) {
  constexpr std::uint64_t MUL = 0x9E3779B97F4A7C15ull;
  const char* p = text.data();
  const std::size_t size = text.size();
  std::uint64_t h = MUL ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    h = (h ^ load(p + i, 8)) * MUL;
    h ^= h >> 32;
  }
  if (i < size) {
    std::uint64_t tail;
    if (size >= 8) {
      tail = load(p + size - 8, 8);
    } else if (size >= 4) {
      tail = (load(p, 4) << 32) | load(p + size - 4, 4);
    } else {
      tail = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
             (static_cast<std::uint64_t>(static_cast<unsigned char>(p[size / 2])) << 8) |
             static_cast<unsigned char>(p[size - 1]);
    }
    h = (h ^ tail) * MUL;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

}  // namespace

std::size_t white_space_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return (lead >= 0x09 && lead <= 0x0D) || lead == 0x20 ? 1 : 0;
  const std::size_t left = text.size() - at;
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
    case 0xE3:  // U+3000
      return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

void strip_brackets_into(std::string_view text, std::string& out, std::vector<std::size_t>& stack,
                         std::vector<char>& marked) {
  // One stack for the three bracket kinds: a closer pops whatever opener is on top, and only a
  // matching pair is kept. Positions are byte offsets of ASCII characters.
  stack.clear();
  marked.assign(text.size(), 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      stack.push_back(i);
    } else if ((c == ')' || c == ']' || c == '}') && !stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      const char opener = text[at];
      if ((c == ')' && opener == '(') || (c == ']' && opener == '[') || (c == '}' && opener == '{')) {
        marked[at] = 1;
        marked[i] = 1;
      }
    }
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_bracket_or_quote(text[i]) || marked[i]) out += text[i];
  }
}

ViewSet::ViewSet() : slots_(256) {}

bool ViewSet::insert(std::string_view text) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t h = hash_bytes(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.data) {
      // An empty view may have a null pointer: give it one that marks the slot taken.
      slot = {text.empty() ? "" : text.data(), text.size(), h};
      ++count_;
      return true;
    }
    if (slot.hash == h && slot.size == text.size() && std::memcmp(slot.data, text.data(), text.size()) == 0) {
      return false;
    }
  }
}

void ViewSet::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.data) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].data) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void TokenSink::add_token(std::string_view token) {
  if (distinct_.insert(token)) tokens_.push_back(token);
}

void TokenSink::add_braced_piece(std::string_view piece) {
  if (!braced_pieces_.insert(piece)) return;
  if (!needs_stripping(piece)) {
    add_token(piece);
    return;
  }
  strip_brackets_into(piece, scratch_, stack_, marked_);
  const std::string& cleaned = cleaned_.emplace_back(scratch_);
  if (distinct_.insert(cleaned)) {
    tokens_.push_back(cleaned);
  } else {
    cleaned_.pop_back();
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
  seen.reserve(seen.size() + tokens_.size());
  out.reserve(out.size() + tokens_.size());
  std::string key;
  for (std::string_view token : tokens_) {
    key.assign(token);
    if (seen.insert(key).second) out.push_back(key);
  }
}

}  // namespace quorvane
