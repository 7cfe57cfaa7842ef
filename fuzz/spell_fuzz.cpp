// Fuzz target: one class token through Spell::create with a small scroll map (variables,
// nested and self-referencing scrolls, a template inside a scroll), and the input's
// white-space separated tokens through spells_from_classes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/parser/extraction_patterns.hpp"
#include "core/spell/spell.hpp"
#include "fuzz_check.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

const std::optional<ScrollMap>& scrolls() {
  static const std::optional<ScrollMap> map = ScrollMap{
      {"btn", {"p=$", "c=$", "bg=red"}},
      {"card", {"btn", "m=2", "hover:btn=1_2"}},
      {"card2", {"btn=1px_blue", "md__{&>p}focus:card"}},
      {"self", {"c=red", "self"}},
      {"self-var", {"self-var=$"}},
      {"ping", {"pong=$"}},
      {"pong", {"ping=$", "w=1"}},
      {"tpl", {"q!c=$--bg=$;", "q!self;"}},
      {"wide", {"card2", "card2", "card2", "card2"}},
      {"empty", {}},
      {"c", {"x=1"}},  // a property name: never a scroll
  };
  return map;
}

std::size_t count_spells(const Spell& spell, std::size_t depth) {
  FUZZ_CHECK(depth <= 130);
  // No value that could leave its declaration makes it into a spell, at any level.
  FUZZ_CHECK(is_valid_spell_value(spell.component_target));
  std::size_t count = 1;
  if (spell.scroll_spells) {
    for (const Spell& inner : *spell.scroll_spells) count += count_spells(inner, depth + 1);
  }
  return count;
}

void check_spell(std::string_view token, const Result<std::optional<Spell>>& spell) {
  if (!spell) {
    FUZZ_CHECK(!spell.error().message().empty());
    return;
  }
  if (!*spell) return;
  const Spell& s = **spell;
  if (s.with_template) FUZZ_CHECK(token.starts_with("q!") && token.ends_with(';'));
  FUZZ_CHECK(s.raw_spell.size() <= token.size());
  count_spells(s, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!is_valid_utf8(text)) return 0;  // tokens come from UTF-8 source files

  check_spell(text, Spell::create(text, scrolls()));
  check_spell(text, Spell::create(text, std::nullopt));

  std::vector<std::string> tokens = split_class_list(text);
  const std::size_t count = tokens.size();
  const SharedSpellSet shared{"c=red", "btn"};
  auto spells = spells_from_classes(std::move(tokens), shared, scrolls());
  if (spells) FUZZ_CHECK(spells->size() <= count);
  return 0;
}
