// The built-in animation table, built once on first use from the compiled-in rows, and
// the two lookups: cutting a template into keyframes and placeholder rule, and finding
// the keyframes that an "animation" or "animation-name" value names.
#include "animations/animations.hpp"

#include <atomic>
#include <vector>

#include <fmt/format.h>

#include "animations/animations_test_hooks.hpp"
#include "animations/builtin_animation_data.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

std::atomic<bool> builtin_table_built{false};

// The maximal runs of non-white-space characters of valid UTF-8 text, in order.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    const std::size_t here = pos;
    const bool space = is_unicode_white_space(decode_utf8(text, pos));
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, here - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = here;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace

AnimationTable build_builtin_animations() {
  const auto rows = builtin_animation_rows();
  AnimationTable table;
  table.reserve(rows.size());
  for (const BuiltinAnimationRow& row : rows) table.insert_or_assign(row.key, row.text);
  return table;
}

const AnimationTable& builtin_animations() {
  // A function-local static: built by the first caller, other threads wait for it.
  static const AnimationTable table = [] {
    AnimationTable built = build_builtin_animations();
    builtin_table_built.store(true, std::memory_order_release);
    return built;
  }();
  return table;
}

bool builtin_animations_built() { return builtin_table_built.load(std::memory_order_acquire); }

Result<std::pair<std::string, std::string>> split_animation_template(const Regex& placeholder,
                                                                     std::string_view animation_template,
                                                                     std::string_view name) {
  const auto found = placeholder.find(animation_template);
  if (!found) return fail(EngineError::regex(found.error()));
  const auto& match = *found;
  if (!match) return fail(EngineError::invalid_input(fmt::format("No keyframes found in animation: {}", name)));
  std::string rest;
  rest.reserve(animation_template.size() - (match->end() - match->start()));
  rest.append(animation_template.substr(0, match->start()));
  rest.append(animation_template.substr(match->end()));
  return std::pair<std::string, std::string>(std::string(trim_white_space(rest)), std::string(match->text()));
}

Result<std::optional<std::string>> find_animation_keyframes(const CustomAnimations& custom, const Regex& placeholder,
                                                            std::string_view value) {
  // Values come from UTF-8 text; anything else is read with replacement characters,
  // which no animation name contains.
  std::string repaired;
  std::string_view text = value;
  if (!is_valid_utf8(value)) {
    repaired = utf8_lossy(value);
    text = repaired;
  }
  const std::vector<std::string_view> words = split_words(text);
  if (words.empty()) return std::nullopt;  // nothing to look up: the table stays unbuilt

  const AnimationTable& builtin = builtin_animations();
  for (const std::string_view word : words) {
    const auto found = builtin.find(word);
    if (found == builtin.end()) continue;
    auto parts = split_animation_template(placeholder, found->second, word);
    if (!parts) return fail(std::move(parts.error()));
    return std::optional<std::string>(std::move(parts->first));
  }
  for (const std::string_view word : words) {
    const auto found = custom.find(std::string(word));
    if (found == custom.end()) continue;
    auto parts = split_animation_template(placeholder, found->second, word);
    if (!parts) return fail(std::move(parts.error()));
    return std::optional<std::string>(std::move(parts->first));
  }
  return std::nullopt;
}

}  // namespace quorvane
