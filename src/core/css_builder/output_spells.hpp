// The record a build hands from collecting to its sheets (`OutputSpells`): an output path
// with its spells and the project that gave them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/output_css.hpp"
#include "core/spell/spell.hpp"

namespace quorvane {

struct OutputSpells {
  std::string output_path;
  std::vector<Spell> spells;
  // The position of the project in the configuration whose inputs gave the spells.
  std::size_t project = 0;
  // Spells kept in the build's memo instead (one sheet per source file): no copy per sheet.
  std::vector<const Spell*> memo_spells{};
};

}  // namespace quorvane
