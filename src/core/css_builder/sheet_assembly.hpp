// The optimised style sheet of one project output (`assemble_sheet`): each spell's rule texts,
// generated once per build when a `SpellCssCache` is given, and the text handed to the optimiser.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/css_generator/css_generator_base.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"

namespace quorvane {

// What one spell adds to a sheet.
struct SpellCss {
  // The main rule, placed by whether it is a media rule; none when the spell gives no CSS.
  std::optional<std::string> rule;
  bool is_media = false;
  // Keyframes, written among the plain rules right after the main rule's place.
  std::vector<std::string> extras;
  // Space notices its generation queued; a reuse queues them again.
  std::size_t space_notices = 0;
  // A scroll or template whose outer selector is one class repeated in every inner rule has the
  // rule written with a short stand-in class; the sheet swaps the minified selector back in.
  std::string stand_in;
  std::string outer_selector;
  std::string printed_selector;
  std::size_t stand_in_uses = 0;
  // The class token of the spell, for error texts.
  std::string token;
};

// The spell texts of one build, by spell. Entries never move once made.
class SpellCssCache {
 public:
  // The entry of the spell, made on first use; a reuse queues the notices of its generation.
  Result<const SpellCss*> get(const CssGenerator& generator, const Spell& spell);

 private:
  std::unordered_map<std::string, SpellCss> entries_;
  std::size_t stand_ins_ = 0;
  std::string key_;  // the key of the last look-up, kept so that a look-up allocates nothing
};

struct SheetOptions {
  // Adjacent media rules of one query written as one block (the optimiser merges them anyway).
  bool group_media = true;
  // Stand-in classes for repeated outer selectors.
  bool stand_ins = true;
};

// A failed sheet: the optimiser's error, and the spell whose rule holds the failing place.
struct SheetError {
  EngineError error;
  std::optional<std::size_t> spell;
};

// What one spell adds to a sheet; `stand_in` is the number for a stand-in class, none for none.
Result<SpellCss> spell_css(const CssGenerator& generator, const Spell& spell, std::optional<std::size_t> stand_in);

// The spell texts of a sheet without a cache (stand-in numbers start at 0).
Result<std::vector<SpellCss>> spell_css_of(const CssGenerator& generator, const std::vector<Spell>& spells,
                                           bool stand_ins = true);

// The rule texts in sheet order, stand-ins replaced: plain rules and keyframes in spell order,
// then media rules stably sorted by width.
// An engine error of the width search is an error.
Result<std::vector<std::string>> ordered_rule_texts(const std::vector<const SpellCss*>& parts);

// Those texts joined: the sheet as written for the optimiser without grouping or stand-ins.
Result<std::string> joined_sheet(const std::vector<const SpellCss*>& parts);

// The text the optimiser gets for the sheet: media grouped and stand-ins in, as the options
// say; none when only the plain join will do.
Result<std::optional<std::string>> optimizer_text(const std::vector<const SpellCss*>& parts, SheetOptions options);

// The sheet from the optimiser's result for that text, stand-ins replaced by the selectors as
// printed; none when the plain join must be optimised instead (a failure, or a stand-in left).
std::optional<std::string> finished_sheet(const std::vector<const SpellCss*>& parts, SheetOptions options,
                                          Result<std::string> optimized);

// The plain join optimised: the output, or the optimiser's error with the spell it points at.
std::expected<std::string, SheetError> optimize_joined(const CssGenerator& generator,
                                                       const std::vector<const SpellCss*>& parts);

// The optimised sheet of spell texts: the optimiser text, else the plain join.
std::expected<std::string, SheetError> optimize_parts(const CssGenerator& generator,
                                                      const std::vector<const SpellCss*>& parts,
                                                      SheetOptions options = {});

// The cache entries of the spells, in order.
Result<std::vector<const SpellCss*>> cached_parts(const CssGenerator& generator, const std::vector<Spell>& spells,
                                                  SpellCssCache& cache);
Result<std::vector<const SpellCss*>> cached_parts(const CssGenerator& generator, const std::vector<const Spell*>& spells,
                                                  SpellCssCache& cache);

// The optimised sheet of the spells, through the cache when one is given.
std::expected<std::string, SheetError> assemble_sheet(const CssGenerator& generator, const std::vector<Spell>& spells,
                                                      SpellCssCache* cache, SheetOptions options = {});

// The class token a spell was made from.
std::string token_of_spell(const Spell& spell);

}  // namespace quorvane
