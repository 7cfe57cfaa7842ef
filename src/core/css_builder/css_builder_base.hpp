// Style-sheet assembly without file access: the ordered rules of a list of spells
// (plain rules first, media rules sorted by minimum width), project outputs and
// custom-property blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_fs.hpp"
#include "core/css_builder/output_spells.hpp"
#include "core/css_generator/css_generator_base.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"

namespace quorvane {

// The rule texts of a style sheet, in the order they are written.
Result<std::vector<std::string>> build_rules_from_spells(const CssGenerator& generator,
                                                         const std::vector<Spell>& spells);

// The number after the first "min-width:" (white space allowed) of a rule text, if it fits 32
// bits; a pattern engine error is returned as an error.
Result<std::optional<std::uint32_t>> media_min_width(std::string_view rule);

// True when media rule a sorts before b: by width, rules without one last in byte order.
Result<bool> compare_by_min_width(std::string_view a, std::string_view b);

// The optimised CSS of one project output.
Result<OutputCss> build_output_css(const CssGenerator& generator, const OutputSpells& item);

// One block: element[data-param='value'] {--name: value; ...}.
std::string custom_properties_block(const ConfigFsCssCustomProperties& block);

// Every block joined, or none when the list is absent.
std::optional<std::string> custom_properties_css(const std::optional<std::vector<ConfigFsCssCustomProperties>>& blocks);

}  // namespace quorvane
