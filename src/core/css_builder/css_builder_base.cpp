// Rule ordering and section assembly. Media rules are kept apart and stably sorted so
// that the rule for the widest screen comes last.
#include "core/css_builder/css_builder_base.hpp"

#include <algorithm>
#include <charconv>

#include "core/css_generator/class_selector.hpp"
#include "core/css_generator/media_area.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace {

bool is_media_rule(std::string_view css) {
  std::size_t pos = 0;
  while (pos < css.size()) {
    std::size_t next = pos;
    if (!is_unicode_white_space(decode_utf8(css, next))) break;
    pos = next;
  }
  return css.substr(pos).starts_with("@media");
}

void classify(std::string text, std::vector<std::string>& plain, std::vector<std::string>& media) {
  if (is_media_rule(text)) {
    media.push_back(std::move(text));
  } else {
    plain.push_back(std::move(text));
  }
}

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

std::optional<std::uint32_t> media_min_width(std::string_view rule) {
  // Checked search: the text is anyone's, and a text that is not UTF-8 has no width.
  auto match = min_width_regex().find(rule);
  if (!match) return std::nullopt;
  const std::string_view digits = match->group_or_empty(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool compare_by_min_width(std::string_view a, std::string_view b) {
  return ordered_before(media_min_width(a), a, media_min_width(b), b);
}

Result<std::vector<std::string>> build_rules_from_spells(const CssGenerator& generator,
                                                         const std::vector<Spell>& spells) {
  std::vector<std::string> plain;
  std::vector<std::string> media;
  for (const Spell& spell : spells) {
    if (!spell.scroll_spells || spell.scroll_spells->empty()) {
      auto generated = generate_css(generator, spell);
      if (!generated) return fail(std::move(generated.error()));
      if (!*generated) continue;
      GeneratedCss& css = **generated;
      classify(std::move(css.css), plain, media);
      if (css.extra_css) plain.push_back(std::move(*css.extra_css));
      continue;
    }

    std::string block;
    std::vector<std::string> extras;
    for (const Spell& inner : *spell.scroll_spells) {
      auto generated = generate_css(generator, inner);
      if (!generated) return fail(std::move(generated.error()));
      if (!*generated) continue;
      auto outer = create_class_selector(spell.raw_spell, spell.effects, spell.focus, spell.with_template);
      if (!outer) return fail(std::move(outer.error()));
      GeneratedCss& css = **generated;
      block += replace_all_text(css.css, css.base_selector, outer->selector);
      if (css.extra_css) extras.push_back(std::move(*css.extra_css));
    }
    if (!spell.area.empty()) block = wrap_in_media(spell.area, block);
    classify(std::move(block), plain, media);
    for (auto& extra : extras) plain.push_back(std::move(extra));
  }

  if (media.size() >= 2) {
    // Widths are computed once per rule rather than once per comparison.
    struct Keyed {
      std::optional<std::uint32_t> width;
      std::string text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(media.size());
    for (auto& rule : media) {
      const auto width = media_min_width(rule);
      keyed.push_back({width, std::move(rule)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return ordered_before(a.width, a.text, b.width, b.text);
    });
    media.clear();
    for (auto& k : keyed) media.push_back(std::move(k.text));
  }

  for (auto& rule : media) plain.push_back(std::move(rule));
  return plain;
}

Result<OutputCss> build_output_css(const CssGenerator& generator, const OutputSpells& item) {
  QV_PHASE(Generate);
  auto rules = build_rules_from_spells(generator, item.spells);
  if (!rules) return fail(std::move(rules.error()));
  std::string css;
  for (const auto& rule : *rules) css += rule;
  auto optimized = generator.optimizer().optimize(css);
  if (!optimized) return fail(std::move(optimized.error()));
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
