// The records a build hands between its stages: an output path with its spells
// (`OutputSpells`) and a finished text to write or inject (`OutputCss`).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/spell/spell.hpp"

namespace quorvane {

struct OutputSpells {
  std::string output_path;
  std::vector<Spell> spells;
  // The position of the project in the configuration whose inputs gave the spells.
  std::size_t project = 0;
};

struct OutputCss {
  std::string path;
  std::string css;
  bool operator==(const OutputCss&) const = default;
};

}  // namespace quorvane
