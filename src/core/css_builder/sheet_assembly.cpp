// Sheet assembly. The optimiser merges adjacent media rules of one query itself, but it
// re-minifies the growing block on every merge; writing them as one block gives the same
// output in one pass. A scroll's outer selector repeated in every inner rule is written as a
// short class for the same reason. Whenever the optimiser rejects a sheet, the sheet is
// optimised again exactly as joined without either step, so errors read as they always have.
#include "core/css_builder/sheet_assembly.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "core/css_builder/css_builder_base.hpp"
#include "core/css_generator/class_selector.hpp"
#include "core/css_generator/media_area.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

constexpr std::string_view STAND_IN_MARK = "quorvane-template-";
// Outer selector bytes times inner rules from which a stand-in pays for its extra optimiser call.
constexpr std::size_t STAND_IN_MIN_REPEAT = 8192;
constexpr std::string_view PROBE_DECLARATIONS = "{color:red}";

bool starts_media_rule(std::string_view css) {
  std::size_t pos = 0;
  while (pos < css.size()) {
    std::size_t next = pos;
    if (!is_unicode_white_space(decode_utf8(css, next))) break;
    pos = next;
  }
  return css.substr(pos).starts_with("@media");
}

std::size_t count_occurrences(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A class text whose escaped form is one class: every byte printable ASCII or part of a
// multi-byte character, so no space or control character splits or breaks the selector.
bool is_plain_class_text(std::string_view text) {
  if (text.empty()) return false;
  return std::ranges::all_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte > 0x20 && byte < 0x7F) || byte >= 0x80;
  });
}

// The selector as the optimiser prints it, or none when it is not printed as a plain rule.
std::optional<std::string> printed_selector(const CssGenerator& generator, std::string_view selector) {
  std::string probe(selector);
  probe += PROBE_DECLARATIONS;
  auto printed = generator.optimizer().optimize(probe);
  if (!printed || !printed->ends_with(PROBE_DECLARATIONS)) return std::nullopt;
  printed->resize(printed->size() - PROBE_DECLARATIONS.size());
  if (printed->empty()) return std::nullopt;
  return std::move(*printed);
}

Result<SpellCss> scroll_css(const CssGenerator& generator, const Spell& spell, std::optional<std::size_t> stand_in) {
  SpellCss out;
  std::optional<ClassSelector> outer;
  std::size_t outer_notices = 0;
  const bool eligible = stand_in && spell.effects.empty() && spell.focus.empty() &&
                        is_plain_class_text(spell.raw_spell) &&
                        spell.raw_spell.size() * spell.scroll_spells->size() >= STAND_IN_MIN_REPEAT;
  if (eligible) {
    // A plain class text queues no notice, so the selector can be made before the inner rules.
    auto made = create_class_selector(spell.raw_spell, spell.effects, spell.focus, spell.with_template);
    if (!made) return fail(std::move(made.error()));
    if (auto printed = printed_selector(generator, made->selector)) {
      out.stand_in = fmt::format(".{}{}-", STAND_IN_MARK, *stand_in);
      out.outer_selector = made->selector;
      out.printed_selector = std::move(*printed);
    }
    outer = std::move(*made);
  }

  std::string block;
  bool first_inner = true;
  for (const Spell& inner : *spell.scroll_spells) {
    auto generated = generate_css(generator, inner);
    if (!generated) return fail(std::move(generated.error()));
    if (!*generated) continue;
    // Each inner rule made the outer selector again, with its notices; it is made once and
    // its notices are queued again for every later inner rule.
    if (!outer) {
      const std::size_t before = space_notices_raised();
      auto made = create_class_selector(spell.raw_spell, spell.effects, spell.focus, spell.with_template);
      if (!made) return fail(std::move(made.error()));
      outer_notices = space_notices_raised() - before;
      outer = std::move(*made);
    } else if (!first_inner) {
      queue_space_notices(outer_notices);
    }
    first_inner = false;
    GeneratedCss& css = **generated;
    if (!out.stand_in.empty() && css.css.find(STAND_IN_MARK) != std::string::npos) {
      // The text itself holds the mark, so the stand-in could not be told apart: put the
      // selector back where it stood in (only stand-ins hold the mark so far) and go on without.
      block = replace_all_text(block, out.stand_in, out.outer_selector);
      out.stand_in.clear();
      out.stand_in_uses = 0;
    }
    if (out.stand_in.empty()) {
      block += replace_all_text(css.css, css.base_selector, outer->selector);
    } else {
      out.stand_in_uses += count_occurrences(css.css, css.base_selector);
      block += replace_all_text(css.css, css.base_selector, out.stand_in);
    }
    if (css.extra_css) out.extras.push_back(std::move(*css.extra_css));
  }
  if (out.stand_in_uses == 0) {
    out.stand_in.clear();
    out.outer_selector.clear();
    out.printed_selector.clear();
  }
  if (!spell.area.empty()) block = wrap_in_media(spell.area, block);
  out.is_media = starts_media_rule(block);
  out.rule = std::move(block);
  return out;
}

// A media rule placed in a sheet, with the position of its spell.
struct Placed {
  std::string_view text;
  std::size_t spell;
};

struct Ordered {
  std::vector<Placed> plain;
  std::vector<Placed> media;
};

// Plain rules and keyframes in spell order, media rules stably sorted by width.
Result<Ordered> ordered(const std::vector<const SpellCss*>& parts) {
  Ordered out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const SpellCss& part = *parts[i];
    if (part.rule) (part.is_media ? out.media : out.plain).push_back({*part.rule, i});
    for (const std::string& extra : part.extras) out.plain.push_back({extra, i});
  }
  if (out.media.size() >= 2) {
    struct Keyed {
      std::optional<std::uint32_t> width;
      Placed rule;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(out.media.size());
    for (const Placed& rule : out.media) {
      auto width = media_min_width(rule.text);
      if (!width) return fail(std::move(width.error()));
      keyed.push_back({*width, rule});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.width && b.width) return *a.width < *b.width;
      if (a.width) return true;
      if (b.width) return false;
      return a.rule.text < b.rule.text;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) out.media[i] = keyed[i].rule;
  }
  return out;
}

// For a rule that is exactly one block "@media QUERY{BODY}", the position of its "{"; none
// when that cannot be told from the bytes alone (quotes, comments, url(), unbalanced braces).
std::optional<std::size_t> single_media_block(std::string_view text) {
  if (!text.starts_with("@media")) return std::nullopt;
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos || text.back() != '}') return std::nullopt;
  const std::string_view query = text.substr(0, open);
  if (query.find_first_of("};") != std::string_view::npos) return std::nullopt;
  if (text.find_first_of("'\"") != std::string_view::npos || text.find("/*") != std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (byte == '\\') {
      ++i;  // an escaped byte is never a brace
      continue;
    }
    if ((byte == 'u' || byte == 'U') && i + 3 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'R') &&
        (text[i + 2] == 'l' || text[i + 2] == 'L') && text[i + 3] == '(') {
      return std::nullopt;
    }
    if (byte == '{') ++depth;
    if (byte == '}') {
      if (depth == 0) return std::nullopt;
      --depth;
      if (depth == 0 && i + 1 != text.size()) return std::nullopt;
    }
  }
  if (depth != 0) return std::nullopt;
  return open;
}

// Media rules with adjacent equal queries written as one block.
void append_grouped_media(std::string& out, const std::vector<Placed>& media) {
  std::string_view open_query;  // the query of the block left open at the end of `out`
  for (const Placed& rule : media) {
    const std::optional<std::size_t> open = single_media_block(rule.text);
    if (!open) {
      if (!open_query.empty()) out += '}';
      open_query = {};
      out += rule.text;
      continue;
    }
    const std::string_view query = rule.text.substr(0, *open);
    const std::string_view body = rule.text.substr(*open + 1, rule.text.size() - *open - 2);
    if (!open_query.empty() && query == open_query) {
      out += body;
      continue;
    }
    if (!open_query.empty()) out += '}';
    out += query;
    out += '{';
    out += body;
    open_query = query;
  }
  if (!open_query.empty()) out += '}';
}

std::string real_text(const SpellCss& part, std::string_view text) {
  if (part.stand_in.empty()) return std::string(text);
  return replace_all_text(text, part.stand_in, part.outer_selector);
}

// The byte offset of a library location (lines from 1 as reported, columns in UTF-16 units
// from 1), clamped to the text.
std::size_t offset_of(std::string_view text, CssLocation location) {
  std::size_t at = 0;
  for (std::uint32_t line = 1; line < location.line && at < text.size(); ++line) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return text.size();
    at = end + 1;
  }
  std::uint32_t units = 1;
  while (at < text.size() && units < location.column && text[at] != '\n') {
    std::size_t next = at;
    const char32_t c = decode_utf8(text, next);
    units += c > 0xFFFF ? 2 : 1;
    at = next;
  }
  return at;
}

}  // namespace

Result<SpellCss> spell_css(const CssGenerator& generator, const Spell& spell, std::optional<std::size_t> stand_in) {
  const std::size_t before = space_notices_raised();
  SpellCss out;
  if (spell.scroll_spells && !spell.scroll_spells->empty()) {
    auto made = scroll_css(generator, spell, stand_in);
    if (!made) return fail(std::move(made.error()));
    out = std::move(*made);
  } else {
    auto generated = generate_css(generator, spell);
    if (!generated) return fail(std::move(generated.error()));
    if (*generated) {
      GeneratedCss& css = **generated;
      out.is_media = starts_media_rule(css.css);
      out.rule = std::move(css.css);
      if (css.extra_css) out.extras.push_back(std::move(*css.extra_css));
    }
  }
  out.space_notices = space_notices_raised() - before;
  out.token = token_of_spell(spell);
  return out;
}

Result<const SpellCss*> SpellCssCache::get(const CssGenerator& generator, const Spell& spell) {
  key_.assign(1, spell.with_template ? 't' : 'c');
  key_ += spell.raw_spell;
  if (const auto found = entries_.find(key_); found != entries_.end()) {
    queue_space_notices(found->second.space_notices);
    return &found->second;
  }
  auto made = spell_css(generator, spell, stand_ins_);
  if (!made) return fail(std::move(made.error()));
  if (!made->stand_in.empty()) ++stand_ins_;
  return &entries_.emplace(key_, std::move(*made)).first->second;
}

Result<std::vector<SpellCss>> spell_css_of(const CssGenerator& generator, const std::vector<Spell>& spells,
                                           bool stand_ins) {
  std::vector<SpellCss> parts;
  parts.reserve(spells.size());
  std::size_t next_stand_in = 0;
  for (const Spell& spell : spells) {
    auto made = spell_css(generator, spell, stand_ins ? std::optional<std::size_t>(next_stand_in) : std::nullopt);
    if (!made) return fail(std::move(made.error()));
    if (!made->stand_in.empty()) ++next_stand_in;
    parts.push_back(std::move(*made));
  }
  return parts;
}

Result<std::vector<std::string>> ordered_rule_texts(const std::vector<const SpellCss*>& parts) {
  auto rules = ordered(parts);
  if (!rules) return fail(std::move(rules.error()));
  std::vector<std::string> texts;
  texts.reserve(rules->plain.size() + rules->media.size());
  for (const Placed& rule : rules->plain) texts.push_back(real_text(*parts[rule.spell], rule.text));
  for (const Placed& rule : rules->media) texts.push_back(real_text(*parts[rule.spell], rule.text));
  return texts;
}

Result<std::string> joined_sheet(const std::vector<const SpellCss*>& parts) {
  auto texts = ordered_rule_texts(parts);
  if (!texts) return fail(std::move(texts.error()));
  std::string css;
  for (const std::string& rule : *texts) css += rule;
  return css;
}

Result<std::optional<std::string>> optimizer_text(const std::vector<const SpellCss*>& parts, SheetOptions options) {
  std::size_t stand_in_uses = 0;
  if (options.stand_ins) {
    for (const SpellCss* part : parts) stand_in_uses += part->stand_in_uses;
  }
  if (!options.group_media && stand_in_uses == 0) return std::optional<std::string>();
  auto ordered_rules = ordered(parts);
  if (!ordered_rules) return fail(std::move(ordered_rules.error()));
  const Ordered& rules = *ordered_rules;
  std::string css;
  std::vector<std::string> real;  // media texts with their selectors back, when stand-ins are off
  std::vector<Placed> media = rules.media;
  for (const Placed& rule : rules.plain) {
    if (options.stand_ins) {
      css += rule.text;
    } else {
      css += real_text(*parts[rule.spell], rule.text);
    }
  }
  if (!options.stand_ins) {
    real.reserve(media.size());
    for (Placed& rule : media) {
      real.push_back(real_text(*parts[rule.spell], rule.text));
      rule.text = real.back();
    }
  }
  if (options.group_media) {
    append_grouped_media(css, media);
  } else {
    for (const Placed& rule : media) css += rule.text;
  }
  // Every mark in the sheet must be a stand-in, or the selectors could not be put back.
  if (stand_in_uses > 0 && count_occurrences(css, STAND_IN_MARK) != stand_in_uses) return std::optional<std::string>();
  return std::optional<std::string>(std::move(css));
}

std::optional<std::string> finished_sheet(const std::vector<const SpellCss*>& parts, SheetOptions options,
                                          Result<std::string> optimized) {
  if (!optimized) return std::nullopt;
  if (!options.stand_ins) return std::move(*optimized);
  bool any = false;
  for (const SpellCss* part : parts) {
    if (part->stand_in_uses == 0) continue;
    *optimized = replace_all_text(*optimized, part->stand_in, part->printed_selector);
    any = true;
  }
  if (any && optimized->find(STAND_IN_MARK) != std::string::npos) return std::nullopt;
  return std::move(*optimized);
}

std::expected<std::string, SheetError> optimize_joined(const CssGenerator& generator,
                                                       const std::vector<const SpellCss*>& parts) {
  auto ordered_rules = ordered(parts);
  if (!ordered_rules) return std::unexpected(SheetError{std::move(ordered_rules.error()), std::nullopt});
  const Ordered& rules = *ordered_rules;
  std::string css;
  std::vector<std::pair<std::size_t, std::size_t>> starts;  // (offset, spell) of every rule
  const auto add = [&](const Placed& rule) {
    starts.emplace_back(css.size(), rule.spell);
    css += real_text(*parts[rule.spell], rule.text);
  };
  for (const Placed& rule : rules.plain) add(rule);
  for (const Placed& rule : rules.media) add(rule);
  std::optional<CssLocation> location;
  auto optimized = generator.optimizer().optimize_locating(css, location);
  if (optimized) return std::move(*optimized);
  std::optional<std::size_t> spell;
  if (location && !starts.empty()) {
    const std::size_t at = offset_of(css, *location);
    auto after = std::upper_bound(starts.begin(), starts.end(), at,
                                  [](std::size_t offset, const auto& start) { return offset < start.first; });
    if (after != starts.begin()) spell = std::prev(after)->second;
  }
  return std::unexpected(SheetError{std::move(optimized.error()), spell});
}

std::expected<std::string, SheetError> optimize_parts(const CssGenerator& generator,
                                                      const std::vector<const SpellCss*>& parts,
                                                      SheetOptions options) {
  auto text = optimizer_text(parts, options);
  if (!text) return std::unexpected(SheetError{std::move(text.error()), std::nullopt});
  if (*text) {
    if (auto done = finished_sheet(parts, options, generator.optimizer().optimize(**text))) return std::move(*done);
  }
  // The sheet as joined, rule by rule, for the optimiser's own output or error.
  return optimize_joined(generator, parts);
}

Result<std::vector<const SpellCss*>> cached_parts(const CssGenerator& generator, const std::vector<Spell>& spells,
                                                  SpellCssCache& cache) {
  std::vector<const SpellCss*> parts;
  parts.reserve(spells.size());
  for (const Spell& spell : spells) {
    auto entry = cache.get(generator, spell);
    if (!entry) return fail(std::move(entry.error()));
    parts.push_back(*entry);
  }
  return parts;
}

Result<std::vector<const SpellCss*>> cached_parts(const CssGenerator& generator, const std::vector<const Spell*>& spells,
                                                  SpellCssCache& cache) {
  std::vector<const SpellCss*> parts;
  parts.reserve(spells.size());
  for (const Spell* spell : spells) {
    auto entry = cache.get(generator, *spell);
    if (!entry) return fail(std::move(entry.error()));
    parts.push_back(*entry);
  }
  return parts;
}

std::expected<std::string, SheetError> assemble_sheet(const CssGenerator& generator, const std::vector<Spell>& spells,
                                                      SpellCssCache* cache, SheetOptions options) {
  std::vector<SpellCss> local;
  std::vector<const SpellCss*> parts;
  if (cache != nullptr) {
    auto cached = cached_parts(generator, spells, *cache);
    if (!cached) return std::unexpected(SheetError{std::move(cached.error()), std::nullopt});
    parts = std::move(*cached);
  } else {
    auto made = spell_css_of(generator, spells, options.stand_ins);
    if (!made) return std::unexpected(SheetError{std::move(made.error()), std::nullopt});
    local = std::move(*made);
    parts.reserve(local.size());
    for (const SpellCss& part : local) parts.push_back(&part);
  }
  return optimize_parts(generator, parts, options);
}

std::string token_of_spell(const Spell& spell) {
  if (!spell.with_template) return spell.raw_spell;
  return fmt::format("q!{};", spell.raw_spell);
}

}  // namespace quorvane
