// The records a build hands between its stages: an output path with its spells
// (`OutputSpells`) and a finished text to write or inject (`OutputCss`).
#pragma once

#include <string>
#include <vector>

#include "core/spell/spell.hpp"

namespace quorvane {

struct OutputSpells {
  std::string output_path;
  std::vector<Spell> spells;
};

struct OutputCss {
  std::string path;
  std::string css;
  bool operator==(const OutputCss&) const = default;
};

}  // namespace quorvane
