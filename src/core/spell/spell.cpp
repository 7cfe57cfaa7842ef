// Spell parsing: q! templates, area, focus, effects, component and target, and scroll
// expansion with positional variables, bounded against scrolls that name themselves and
// against scrolls whose expansion multiplies.
#include "core/spell/spell.hpp"

#include <fmt/format.h>

#include "core/spell/property_names.hpp"
#include "platform/text.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {
namespace {

// Nested parses (template parts and scroll texts) deeper than this end with an error. Real
// configurations nest a handful of levels; the bound keeps the stack and the nested records small.
constexpr int MAX_SPELL_NESTING = 64;
// Scroll texts that one token may expand to, all levels together. Scrolls that each name the
// next one twice double the count per level, so without a bound a configuration of a few dozen
// scrolls would exhaust memory; real scrolls expand to a few dozen texts.
constexpr std::size_t MAX_SCROLL_EXPANSION = 10000;

// The scrolls being expanded on the way to the current parse, the current nesting depth, and
// the scroll texts expanded so far for the token.
struct Nesting {
  std::vector<std::string_view> active_scrolls;
  int depth = 0;
  std::size_t expanded_texts = 0;
};

// A parse error. A nesting error (a scroll inside its own expansion, nesting past the bound,
// or an expansion past its size bound) is `fatal`: scroll expansion passes it on instead of dropping the text that raised it,
// so a configuration that loops ends the build with the name of the scroll.
struct ParseFailure {
  EngineError error;
  bool fatal = false;
};

template <class T>
using Parsed = std::expected<T, ParseFailure>;

std::unexpected<ParseFailure> fatal_failure(std::string text) {
  return std::unexpected(ParseFailure{EngineError::invalid_input(std::move(text)), true});
}

Parsed<std::optional<Spell>> parse_spell(std::string_view token, const std::optional<ScrollMap>& scrolls,
                                         Nesting& nesting);

Parsed<std::optional<std::vector<Spell>>> expand(std::string_view name, const std::vector<std::string>& spells,
                                                 std::string_view variables,
                                                 const std::optional<ScrollMap>& scrolls, Nesting& nesting) {
  if (spells.empty()) return std::nullopt;
  for (std::string_view active : nesting.active_scrolls) {
    if (active == name) return fatal_failure(fmt::format("Scroll '{}' is used inside its own expansion", name));
  }
  nesting.active_scrolls.push_back(name);

  const std::vector<std::string_view> pieces = split_text(variables, "_");
  const std::size_t expected = variables.empty() ? 0 : pieces.size();
  std::size_t used = 0;
  std::vector<Spell> result;
  result.reserve(spells.size());

  for (const std::string& text : spells) {
    if (++nesting.expanded_texts > MAX_SCROLL_EXPANSION) {
      const std::string_view outermost = nesting.active_scrolls.front();
      nesting.active_scrolls.pop_back();
      return fatal_failure(
          fmt::format("Scroll '{}' expands to more than {} spells", outermost, MAX_SCROLL_EXPANSION));
    }
    Parsed<std::optional<Spell>> parsed;
    if (text.find("=$") != std::string::npos) {
      if (used >= pieces.size()) break;
      const std::string filled = replace_all_text(text, "=$", fmt::format("={}", pieces[used]));
      ++used;
      parsed = parse_spell(filled, scrolls, nesting);
    } else {
      parsed = parse_spell(text, scrolls, nesting);
    }
    if (!parsed) {
      if (parsed.error().fatal) {
        nesting.active_scrolls.pop_back();
        return std::unexpected(std::move(parsed.error()));
      }
      continue;  // a nested scroll used wrongly contributes nothing
    }
    if (*parsed) result.push_back(std::move(**parsed));
  }
  nesting.active_scrolls.pop_back();

  if (used != expected) {
    return std::unexpected(ParseFailure{
        EngineError::invalid_input(fmt::format("Not all variables used in scroll '{}'. Expected {}, but used {}",
                                               name, expected, used)),
        false});
  }
  if (result.empty()) return std::nullopt;
  return result;
}

// Text before and after the first occurrence of a separator, or none when it is absent.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        std::string_view separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

Parsed<std::optional<Spell>> parse_spell_at_depth(std::string_view token, const std::optional<ScrollMap>& scrolls,
                                                  Nesting& nesting) {
  const bool with_template = token.size() >= 2 && token.starts_with("q!") && token.back() == ';';
  const std::string_view w = with_template ? token.substr(2, token.size() - 3) : token;

  if (with_template) {
    std::vector<std::string_view> pieces = split_text(w, "--");
    std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
    if (!pieces.empty()) {
      std::vector<Spell> parts;
      for (std::string_view piece : pieces) {
        auto part = parse_spell(piece, scrolls, nesting);
        if (!part) return std::unexpected(std::move(part.error()));
        if (*part) parts.push_back(std::move(**part));
      }
      Spell spell;
      spell.raw_spell = std::string(w);
      spell.scroll_spells = std::move(parts);
      spell.with_template = true;
      return spell;
    }
  }

  Spell spell;
  spell.with_template = with_template;
  std::string_view rest = w;
  if (auto parts = split_once(rest, "__")) {
    spell.area = std::string(parts->first);
    rest = parts->second;
  }
  if (auto parts = split_once(rest, "}")) {
    std::string_view focus = parts->first;
    if (focus.starts_with('{')) focus.remove_prefix(1);
    spell.focus = std::string(focus);
    rest = parts->second;
  }
  if (auto parts = split_once(rest, ":")) {
    spell.effects = std::string(parts->first);
    rest = parts->second;
  }

  // The focus and the effects go into the selector, as the value goes into the declaration:
  // the same stray characters would end the rule early and rewrite the rules after it.
  if (!is_valid_spell_value(spell.focus) || !is_valid_spell_value(spell.effects)) return std::nullopt;

  std::string_view variables;
  if (auto parts = split_once(rest, "=")) {
    if (!is_valid_spell_value(parts->second)) return std::nullopt;
    spell.component = std::string(parts->first);
    spell.component_target = std::string(parts->second);
    variables = parts->second;
  } else {
    if (!find_scroll_spells(rest, scrolls)) return std::nullopt;
    spell.component = std::string(rest);
  }
  spell.raw_spell = std::string(w);

  if (const std::vector<std::string>* texts = find_scroll_spells(spell.component, scrolls)) {
    auto expanded = expand(spell.component, *texts, variables, scrolls, nesting);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    spell.scroll_spells = std::move(*expanded);
  }
  return spell;
}

Parsed<std::optional<Spell>> parse_spell(std::string_view token, const std::optional<ScrollMap>& scrolls,
                                         Nesting& nesting) {
  if (nesting.depth >= MAX_SPELL_NESTING) {
    if (nesting.active_scrolls.empty()) {
      return fatal_failure(fmt::format("Template nested deeper than {} levels", MAX_SPELL_NESTING));
    }
    return fatal_failure(fmt::format("Scroll '{}' nests spells deeper than {} levels", nesting.active_scrolls.back(),
                                     MAX_SPELL_NESTING));
  }
  ++nesting.depth;
  auto result = parse_spell_at_depth(token, scrolls, nesting);
  --nesting.depth;
  return result;
}

}  // namespace

bool is_valid_spell_value(std::string_view value) {
  // The open brackets, "(" and "[", innermost last. A closer that does not match the innermost
  // one is an ordinary token inside it, as CSS reads it. Brackets left open, and unbalanced
  // braces inside brackets, make CSS that the optimiser rejects with an error: left to it.
  std::string brackets;
  char quote = 0;
  bool escaped = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    // U+0080 to U+009F, the C1 control characters.
    if (byte == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F) return false;
    // An escape takes the next character as it is, a quote or a terminator included.
    if (escaped) {
      escaped = false;
      continue;
    }
    const char c = value[i];
    if (c == '\\') {
      escaped = true;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
        quote = c;
        break;
      case '/':
        if (i + 1 < value.size() && value[i + 1] == '*') return false;
        break;
      case '(':
      case '[':
        brackets.push_back(c);
        break;
      case ')':
      case ']':
        if (!brackets.empty() && brackets.back() == (c == ')' ? '(' : '[')) brackets.pop_back();
        break;
      case ';':
      case '{':
      case '}':
        if (brackets.empty()) return false;
        break;
      default:
        break;
    }
  }
  // A final backslash would escape the ";" that the generator writes after the value.
  return quote == 0 && !escaped;
}

Result<std::optional<Spell>> Spell::create(std::string_view token, const std::optional<ScrollMap>& scrolls) {
  Nesting nesting;
  auto parsed = parse_spell(token, scrolls, nesting);
  if (!parsed) return fail(std::move(parsed.error().error));
  return std::move(*parsed);
}

const std::vector<std::string>* find_scroll_spells(std::string_view name, const std::optional<ScrollMap>& scrolls) {
  if (lookup_property_name(name)) return nullptr;
  if (!scrolls || scrolls->empty()) return nullptr;
  const auto found = scrolls->find(std::string(name));
  return found == scrolls->end() ? nullptr : &found->second;
}

Result<std::optional<std::vector<Spell>>> expand_scroll(std::string_view name, const std::vector<std::string>& spells,
                                                        std::string_view variables,
                                                        const std::optional<ScrollMap>& scrolls) {
  Nesting nesting;
  auto expanded = expand(name, spells, variables, scrolls, nesting);
  if (!expanded) return fail(std::move(expanded.error().error));
  return std::move(*expanded);
}

Result<std::vector<Spell>> spells_from_classes(std::vector<std::string> tokens, const SharedSpellSet& shared,
                                               const std::optional<ScrollMap>& scrolls) {
  QV_PHASE(Spells);
  std::vector<Spell> spells;
  spells.reserve(tokens.size());
  for (const std::string& token : tokens) {
    if (shared.contains(token)) continue;
    auto spell = Spell::create(token, scrolls);
    if (!spell) return fail(std::move(spell.error()));
    if (*spell) spells.push_back(std::move(**spell));
  }
  return spells;
}

Result<std::vector<const Spell*>> spells_from_classes(std::vector<std::string> tokens, const SharedSpellSet& shared,
                                                      const std::optional<ScrollMap>& scrolls, SpellMemo& memo) {
  QV_PHASE(Spells);
  std::vector<const Spell*> spells;
  spells.reserve(tokens.size());
  for (std::string& token : tokens) {
    if (shared.contains(token)) continue;
    auto found = memo.find(token);
    if (found == memo.end()) {
      auto spell = Spell::create(token, scrolls);
      if (!spell) return fail(std::move(spell.error()));
      found = memo.emplace(std::move(token), std::move(*spell)).first;
    }
    if (found->second) spells.push_back(&*found->second);
  }
  return spells;
}

}  // namespace quorvane
