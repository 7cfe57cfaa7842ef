// A compiled regular expression over UTF-8 text: PCRE2 with UTF, UCP (Unicode-aware
// \d \w \s) and JIT. Finds, iterates over non-overlapping matches and replaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regex_error.hpp"

struct pcre2_real_code_8;

namespace quorvane {

// One match: the byte spans of the whole match (group 0) and of each capture group.
class RegexMatch {
 public:
  RegexMatch(std::string_view subject, std::vector<std::size_t> offsets)
      : subject_(subject), offsets_(std::move(offsets)) {}

  std::size_t start() const { return offsets_[0]; }
  std::size_t end() const { return offsets_[1]; }
  std::string_view text() const { return subject_.substr(start(), end() - start()); }
  std::size_t group_count() const { return offsets_.size() / 2; }
  // The text of a group, or none when the group took no part in the match.
  std::optional<std::string_view> group(std::size_t index) const;
  // The text of a group, empty when it took no part.
  std::string_view group_or_empty(std::size_t index) const { return group(index).value_or(std::string_view{}); }

 private:
  std::string_view subject_;
  std::vector<std::size_t> offsets_;
};

// The result of a search: a value, or the error when the search could not be
// completed (a match or depth limit reached, a subject that is not UTF-8, no memory). An
// error is never taken for "no match".
template <class T>
using RegexResult = std::expected<T, RegexError>;

class Regex {
 public:
  // Compiles the pattern; the error carries PCRE2's description.
  static std::expected<Regex, RegexError> compile(std::string_view pattern);

  Regex(Regex&&) noexcept = default;
  Regex& operator=(Regex&&) noexcept = default;
  ~Regex();

  // The leftmost match at or after `from`, or none. The subject must be valid UTF-8; pass
  // `checked` once it has been validated to skip PCRE2's own check.
  RegexResult<std::optional<RegexMatch>> find(std::string_view subject, std::size_t from = 0,
                                              bool checked = false) const;

  // Every non-overlapping match, left to right.
  RegexResult<std::vector<RegexMatch>> find_all(std::string_view subject) const;

  // Calls fn(match) for each non-overlapping match, left to right; fn returns false to stop.
  template <class Fn>
  RegexResult<void> for_each_match(std::string_view subject, Fn&& fn) const {
    std::size_t pos = 0;
    bool checked = false;
    while (pos <= subject.size()) {
      auto m = find(subject, pos, checked);
      if (!m) return std::unexpected(std::move(m.error()));
      checked = true;
      if (!*m) return {};
      const std::size_t next = next_search_start(subject, **m);
      if (!fn(**m)) return {};
      pos = next;
    }
    return {};
  }

  // Replaces every match by the literal replacement text.
  RegexResult<std::string> replace_all(std::string_view subject, std::string_view replacement) const;

  // Replaces every match by fn(match).
  template <class Fn>
  RegexResult<std::string> replace_all_with(std::string_view subject, Fn&& fn) const {
    std::string out;
    std::size_t last = 0;
    auto walked = for_each_match(subject, [&](const RegexMatch& m) {
      out.append(subject.substr(last, m.start() - last));
      out += fn(m);
      last = m.end();
      return true;
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    out.append(subject.substr(last));
    return out;
  }

 private:
  Regex(pcre2_real_code_8* code, std::uint32_t capture_count) : code_(code), capture_count_(capture_count) {}
  // Where the search after a match resumes: its end, or one character further for an empty match.
  static std::size_t next_search_start(std::string_view subject, const RegexMatch& m);

  struct CodeDeleter {
    void operator()(pcre2_real_code_8* code) const;
  };
  std::unique_ptr<pcre2_real_code_8, CodeDeleter> code_;
  std::uint32_t capture_count_ = 0;  // read once at compile time, not per search
};

}  // namespace quorvane
