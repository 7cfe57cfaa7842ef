// PCRE2 binding of Regex. Match data and the JIT stack are kept per thread so that a
// search allocates only its result offsets. Only PCRE2's "no match" is no match; every other
// failure of a search is returned as an error.
#include "platform/regex.hpp"

#include <pcre2.h>

#include <string>

namespace quorvane {
namespace {

struct ThreadMatchState {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
  pcre2_match_data* data = nullptr;
  uint32_t data_pairs = 0;

  ThreadMatchState() {
    context = pcre2_match_context_create(nullptr);
    // Nested repetition over long texts needs more than the default 32 KiB of JIT stack.
    jit_stack = pcre2_jit_stack_create(64 * 1024, 64 * 1024 * 1024, nullptr);
    if (context && jit_stack) pcre2_jit_stack_assign(context, nullptr, jit_stack);
  }
  ~ThreadMatchState() {
    if (data) pcre2_match_data_free(data);
    if (jit_stack) pcre2_jit_stack_free(jit_stack);
    if (context) pcre2_match_context_free(context);
  }
  pcre2_match_data* data_for(uint32_t pairs) {
    if (!data || data_pairs < pairs) {
      if (data) pcre2_match_data_free(data);
      data = pcre2_match_data_create(pairs, nullptr);
      data_pairs = pairs;
    }
    return data;
  }
};

ThreadMatchState& match_state() {
  thread_local ThreadMatchState state;
  return state;
}

// PCRE2's description of a failed search, such as "match limit exceeded".
RegexError match_error(int code) {
  PCRE2_UCHAR buffer[256];
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) {
    return RegexError{"match error " + std::to_string(code)};
  }
  return RegexError{reinterpret_cast<const char*>(buffer)};
}

}  // namespace

std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
  if (index >= group_count()) return std::nullopt;
  const std::size_t s = offsets_[2 * index];
  const std::size_t e = offsets_[2 * index + 1];
  if (s == PCRE2_UNSET || e == PCRE2_UNSET) return std::nullopt;
  return subject_.substr(s, e - s);
}

void Regex::CodeDeleter::operator()(pcre2_real_code_8* code) const { pcre2_code_free(code); }

Regex::~Regex() = default;

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, nullptr);
  if (!code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    return std::unexpected(RegexError{reinterpret_cast<const char*>(buffer)});
  }
  // JIT is an acceleration only: without it PCRE2 interprets the same pattern.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  uint32_t capture_count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &capture_count);
  return Regex(code, capture_count);
}

RegexResult<std::optional<RegexMatch>> Regex::find(std::string_view subject, std::size_t from, bool checked) const {
  if (from > subject.size()) return std::nullopt;
  ThreadMatchState& state = match_state();
  const uint32_t capture_count = capture_count_;
  pcre2_match_data* data = state.data_for(capture_count + 1);
  if (!data) return std::unexpected(RegexError{"no memory for the match data"});
  const uint32_t options = checked ? PCRE2_NO_UTF_CHECK : 0;
  const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                             options, data, state.context);
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) return std::unexpected(match_error(rc));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
  std::vector<std::size_t> offsets(ov, ov + 2 * (capture_count + 1));
  return RegexMatch(subject, std::move(offsets));
}

std::size_t Regex::next_search_start(std::string_view subject, const RegexMatch& m) {
  if (m.end() > m.start()) return m.end();
  // An empty match: step over one whole UTF-8 character.
  std::size_t next = m.end() + 1;
  while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
  return next;
}

RegexResult<std::vector<RegexMatch>> Regex::find_all(std::string_view subject) const {
  std::vector<RegexMatch> matches;
  auto walked = for_each_match(subject, [&](const RegexMatch& m) {
    matches.push_back(m);
    return true;
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return matches;
}

RegexResult<std::string> Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  return replace_all_with(subject, [&](const RegexMatch&) { return std::string(replacement); });
}

}  // namespace quorvane
