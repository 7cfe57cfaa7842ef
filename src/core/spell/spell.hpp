// The parsed form of one class token (`Spell`) and the operations that make spells:
// area, focus, effects, component and target, q! templates and scroll expansion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/engine_error.hpp"

namespace quorvane {

// Scroll name -> its spell texts, inheritance resolved and external files merged.
using ScrollMap = std::unordered_map<std::string, std::vector<std::string>>;
// Texts of every style entry of the shared and critical sections.
using SharedSpellSet = std::unordered_set<std::string>;

struct Spell {
  std::string raw_spell;
  std::string component;
  std::string component_target;
  std::string effects;
  std::string area;
  std::string focus;
  std::optional<std::vector<Spell>> scroll_spells;
  bool with_template = false;

  // A spell, none when the token is not a spell, or the scroll-variable error.
  static Result<std::optional<Spell>> create(std::string_view token, const std::optional<ScrollMap>& scrolls);

  bool operator==(const Spell&) const = default;
};

// Whether a spell's value (the text after the first "=") stays inside its own declaration once
// it is written as CSS: no control character, every quote closed, and outside quotes no comment
// opener "/*", and no ";", "{" or "}" outside brackets. A backslash escapes the next character.
// A token whose value fails is not a spell, so that it cannot swallow the rules after it.
bool is_valid_spell_value(std::string_view value);

// The spell texts of the scroll of that name; never for a known property name.
const std::vector<std::string>* find_scroll_spells(std::string_view name, const std::optional<ScrollMap>& scrolls);

// Expands a scroll with its "_"-separated variables.
Result<std::optional<std::vector<Spell>>> expand_scroll(std::string_view name, const std::vector<std::string>& spells,
                                                        std::string_view variables,
                                                        const std::optional<ScrollMap>& scrolls);

// The spells of an output's class tokens, in token order, skipping shared spells.
Result<std::vector<Spell>> spells_from_classes(std::vector<std::string> tokens, const SharedSpellSet& shared,
                                               const std::optional<ScrollMap>& scrolls);

// The spells made so far in one build, by token: outputs that share tokens parse each once.
// A token that failed is not kept, so it fails again where it comes next.
using SpellMemo = std::unordered_map<std::string, std::optional<Spell>>;

// spells_from_classes, taking and keeping the spells of tokens in `memo`: the spells as they
// stand in the memo, which must outlive the list.
Result<std::vector<const Spell*>> spells_from_classes(std::vector<std::string> tokens, const SharedSpellSet& shared,
                                                      const std::optional<ScrollMap>& scrolls, SpellMemo& memo);

}  // namespace quorvane
