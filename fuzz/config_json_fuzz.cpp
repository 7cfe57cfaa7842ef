// Fuzz target: the configuration file reader, on raw file bytes, followed by the steps of
// loading that need no file system (custom-property blocks, scroll inheritance) and by the
// configuration's scrolls used as class tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/config/config_fs.hpp"
#include "core/config/config_json.hpp"
#include "core/spell/spell.hpp"
#include "fuzz_check.hpp"
#include "json_position.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto parsed = read_config_json(text);
  if (!parsed) {
    fuzz::check_json_error(parsed.error(), text);
    FUZZ_CHECK(!EngineError::serialization(parsed.error()).message().empty());
    return 0;
  }
  ConfigFsJSON& json = *parsed;

  // Decoded text is UTF-8 whenever the file is: the engine relies on it past this point.
  if (is_valid_utf8(text)) {
    for (const auto& project : json.projects) {
      FUZZ_CHECK(is_valid_utf8(project.project_name));
      for (const auto& path : project.input_paths) FUZZ_CHECK(is_valid_utf8(path));
    }
    if (json.variables) {
      for (const auto& [name, value] : *json.variables) FUZZ_CHECK(is_valid_utf8(name) && is_valid_utf8(value));
    }
    if (json.scrolls) {
      for (const auto& scroll : *json.scrolls) {
        FUZZ_CHECK(is_valid_utf8(scroll.name));
        for (const auto& spell : scroll.spells) FUZZ_CHECK(is_valid_utf8(spell));
      }
    }
  }

  if (json.shared) {
    for (auto& section : *json.shared) {
      const std::size_t blocks = section.css_custom_properties ? section.css_custom_properties->size() : 0;
      const auto converted = custom_properties_from_json(std::move(section.css_custom_properties));
      FUZZ_CHECK((converted ? converted->size() : 0) == blocks);
    }
  }

  // The scroll map as loading builds it (inherited spells first, a later record of a name
  // wins), then each scroll used as a token, without and with variables.
  if (json.scrolls) {
    ScrollMap map;
    for (const auto& scroll : *json.scrolls) {
      std::vector<std::string> spells;
      const auto inherited = collect_extended_scroll_spells(scroll, *json.scrolls, spells);
      if (!inherited) return 0;  // the load fails with this error
      if (!scroll.extends || scroll.extends->empty()) FUZZ_CHECK(spells.empty());
      spells.insert(spells.end(), scroll.spells.begin(), scroll.spells.end());
      map.insert_or_assign(scroll.name, std::move(spells));
    }
    const std::optional<ScrollMap> scrolls = std::move(map);
    // The first two records' names: enough to reach chains and loops, and a bounded cost.
    for (std::size_t i = 0; i < json.scrolls->size() && i < 2; ++i) {
      const std::string& name = (*json.scrolls)[i].name;
      if (!is_valid_utf8(name)) continue;
      (void)Spell::create(name, scrolls);
      (void)Spell::create(name + "=1_2", scrolls);
    }
  }
  return 0;
}
