// Rule ordering and section assembly. Media rules are kept apart and stably sorted so
// that the rule for the widest screen comes last (the order itself is in sheet_assembly).
#include "core/css_builder/css_builder_base.hpp"

#include <algorithm>
#include <charconv>

#include "core/css_builder/sheet_assembly.hpp"
#include "platform/regex.hpp"
#include "platform/unicode.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace {

const Regex& min_width_regex() {
  // \d and \s are Unicode-aware, as the width search is defined over any decimal digit.
  static const Regex regex = *Regex::compile("min-width:\\s*(\\d+)");
  return regex;
}

// The media order over precomputed widths.
bool ordered_before(std::optional<std::uint32_t> wa, std::string_view a, std::optional<std::uint32_t> wb,
                    std::string_view b) {
  if (wa && wb) return *wa < *wb;
  if (wa) return true;
  if (wb) return false;
  return a < b;  // string_view compares bytes as unsigned char
}

}  // namespace

Result<std::optional<std::uint32_t>> media_min_width(std::string_view rule) {
  // The text is anyone's, and a text that is not UTF-8 has no width.
  if (!is_valid_utf8(rule)) return std::nullopt;
  auto found = min_width_regex().find(rule, 0, true);
  if (!found) return fail(EngineError::regex(std::move(found.error())));
  const auto& match = *found;
  if (!match) return std::nullopt;
  const std::string_view digits = match->group_or_empty(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return std::optional<std::uint32_t>(value);
}

Result<bool> compare_by_min_width(std::string_view a, std::string_view b) {
  auto wa = media_min_width(a);
  if (!wa) return fail(std::move(wa.error()));
  auto wb = media_min_width(b);
  if (!wb) return fail(std::move(wb.error()));
  return ordered_before(*wa, a, *wb, b);
}

Result<std::vector<std::string>> build_rules_from_spells(const CssGenerator& generator,
                                                         const std::vector<Spell>& spells) {
  auto parts = spell_css_of(generator, spells, false);
  if (!parts) return fail(std::move(parts.error()));
  std::vector<const SpellCss*> pointers;
  pointers.reserve(parts->size());
  for (const SpellCss& part : *parts) pointers.push_back(&part);
  return ordered_rule_texts(pointers);
}

Result<OutputCss> build_output_css(const CssGenerator& generator, const OutputSpells& item) {
  QV_PHASE(Generate);
  auto optimized = assemble_sheet(generator, item.spells, nullptr);
  if (!optimized) return fail(std::move(optimized.error().error));
  return OutputCss{item.output_path, std::move(*optimized)};
}

std::string custom_properties_block(const ConfigFsCssCustomProperties& block) {
  std::string declarations;
  for (std::size_t i = 0; i < block.css_variables.size(); ++i) {
    if (i > 0) declarations += ' ';
    declarations += "--";
    declarations += block.css_variables[i].first;
    declarations += ": ";
    declarations += block.css_variables[i].second;
    declarations += ';';
  }
  std::string text = block.element;
  text += "[data-";
  text += block.data_param;
  text += "='";
  text += block.data_value;
  text += "'] {";
  text += declarations;
  text += '}';
  return text;
}

std::optional<std::string> custom_properties_css(
    const std::optional<std::vector<ConfigFsCssCustomProperties>>& blocks) {
  if (!blocks) return std::nullopt;
  std::string text;
  for (const auto& block : *blocks) text += custom_properties_block(block);
  return text;
}

}  // namespace quorvane
