// Loading the configuration of one run: the configuration file's records turned into
// `ConfigFs` (glob expansion, scroll inheritance, sorting), then the files beside it.
#include "core/config/config_fs.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "buffer/message_buffer.hpp"
#include "core/config/config_paths.hpp"
#include "core/config/external_files.hpp"
#include "platform/files.hpp"
#include "platform/glob.hpp"
#include "platform/unicode.hpp"

namespace quorvane {
namespace {

std::vector<NameValue> sorted_pairs(StringMap map) {
  std::vector<NameValue> pairs;
  pairs.reserve(map.size());
  for (auto& [name, value] : map) pairs.emplace_back(name, std::move(value));
  sort_by_name(pairs);
  return pairs;
}

// Inherited spells and resolved parents that one scroll may collect. A scroll reached along two
// ways contributes twice, so scrolls that each extend the next one twice double the work per
// level; the bound keeps a configuration of a few dozen scrolls from exhausting memory.
constexpr std::size_t MAX_INHERITANCE = 10000;

// The records of a configuration by name (the first record of a name is the one found), and
// the records on the path being resolved, so that each link costs a look-up, not a search.
struct ScrollIndex {
  const std::vector<ConfigFsScrollJSON>* scrolls;
  std::unordered_map<std::string_view, std::size_t> first_of_name;
  std::vector<char> on_chain;

  explicit ScrollIndex(const std::vector<ConfigFsScrollJSON>& records)
      : scrolls(&records), on_chain(records.size(), 0) {
    first_of_name.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) first_of_name.try_emplace(records[i].name, i);
  }

  // The position of a record of this list, none for a record from elsewhere.
  std::optional<std::size_t> position(const ConfigFsScrollJSON& record) const {
    const ConfigFsScrollJSON* first = scrolls->data();
    if (&record < first || &record >= first + scrolls->size()) return std::nullopt;
    return static_cast<std::size_t>(&record - first);
  }
};

// The index marks the records being resolved, from the outermost down; `budget` is what is left
// of MAX_INHERITANCE. False when the budget runs out.
bool collect_inherited(const ConfigFsScrollJSON& scroll, ScrollIndex& index, std::vector<std::string>& spells,
                       std::size_t& budget) {
  if (!scroll.extends) return true;
  for (const std::string& name : *scroll.extends) {
    const auto found = index.first_of_name.find(name);
    if (found == index.first_of_name.end()) continue;
    const std::size_t at = found->second;
    if (index.on_chain[at]) continue;  // a cycle
    const ConfigFsScrollJSON& record = (*index.scrolls)[at];
    if (budget <= record.spells.size()) return false;
    budget -= record.spells.size() + 1;
    index.on_chain[at] = 1;
    const bool within = collect_inherited(record, index, spells, budget);
    index.on_chain[at] = 0;
    if (!within) return false;
    spells.insert(spells.end(), record.spells.begin(), record.spells.end());
  }
  return true;
}

Status collect_with_index(const ConfigFsScrollJSON& scroll, ScrollIndex& index, std::vector<std::string>& spells) {
  const std::optional<std::size_t> self = index.position(scroll);
  if (self) index.on_chain[*self] = 1;
  std::size_t budget = MAX_INHERITANCE;
  const bool within = collect_inherited(scroll, index, spells, budget);
  if (self) index.on_chain[*self] = 0;
  if (!within) {
    return fail(EngineError::invalid_input(
        fmt::format("Scroll '{}' inherits more than {} spells and scrolls", scroll.name, MAX_INHERITANCE)));
  }
  return {};
}

}  // namespace

void sort_by_name(std::vector<NameValue>& pairs) {
  // std::string compares its bytes as unsigned char, so this is byte order.
  std::stable_sort(pairs.begin(), pairs.end(), [](const NameValue& a, const NameValue& b) { return a.first < b.first; });
}

std::vector<std::string> expand_glob_patterns(const std::filesystem::path& working_dir,
                                              std::vector<std::string> patterns) {
  std::vector<std::string> paths;
  GlobListings listings;  // the patterns of one project mostly walk the same tree
  for (const std::string& pattern : patterns) {
    auto matches = glob_paths(working_dir, pattern, &listings);
    if (!matches) {
      add_message(fmt::format("Failed to read glob pattern {}: {}", pattern, matches.error().text()));
      continue;
    }
    for (std::string& match : *matches) {
      if (is_valid_utf8(match)) paths.push_back(std::move(match));
    }
  }
  return paths;
}

std::optional<std::vector<ConfigFsCssCustomProperties>> custom_properties_from_json(
    std::optional<std::vector<ConfigFsCSSCustomPropertiesJSON>> blocks) {
  if (!blocks) return std::nullopt;
  std::vector<ConfigFsCssCustomProperties> out;
  out.reserve(blocks->size());
  for (auto& block : *blocks) {
    out.push_back(ConfigFsCssCustomProperties{
        .element = block.element.value_or(":root"),
        .data_param = std::move(block.data_param),
        .data_value = std::move(block.data_value),
        .css_variables = sorted_pairs(std::move(block.css_variables)),
    });
  }
  return out;
}

Status collect_extended_scroll_spells(const ConfigFsScrollJSON& scroll, const std::vector<ConfigFsScrollJSON>& scrolls,
                                      std::vector<std::string>& spells) {
  ScrollIndex index(scrolls);
  return collect_with_index(scroll, index, spells);
}

namespace {

// Every spell named in the styles of the shared and critical sections.
SharedSpellSet section_spells(const ConfigFsJSON& json) {
  SharedSpellSet spells;
  const auto add_styles = [&](const std::optional<std::vector<std::string>>& styles) {
    if (styles) spells.insert(styles->begin(), styles->end());
  };
  if (json.shared) {
    for (const auto& section : *json.shared) add_styles(section.styles);
  }
  if (json.critical) {
    for (const auto& section : *json.critical) add_styles(section.styles);
  }
  return spells;
}

std::vector<ConfigFsProject> projects_from_json(const std::filesystem::path& working_dir,
                                                std::vector<ConfigFsProjectJSON> records) {
  std::vector<ConfigFsProject> projects;
  projects.reserve(records.size());
  for (auto& project : records) {
    projects.push_back(ConfigFsProject{
        .project_name = std::move(project.project_name),
        .input_paths = expand_glob_patterns(working_dir, std::move(project.input_paths)),
        .output_dir_path = std::move(project.output_dir_path),
        .single_output_file_name = std::move(project.single_output_file_name),
    });
  }
  return projects;
}

std::vector<ConfigFsShared> shared_from_json(std::vector<ConfigFsSharedJSON> records) {
  std::vector<ConfigFsShared> sections;
  for (auto& section : records) {
    sections.push_back(ConfigFsShared{
        .output_path = std::move(section.output_path),
        .styles = std::move(section.styles),
        .css_custom_properties = custom_properties_from_json(std::move(section.css_custom_properties)),
    });
  }
  return sections;
}

std::vector<ConfigFsCritical> critical_from_json(const std::filesystem::path& working_dir,
                                                 std::vector<ConfigFsCriticalJSON> records) {
  std::vector<ConfigFsCritical> sections;
  for (auto& section : records) {
    // The HTML paths are expanded before the blocks are read, as their notices come first.
    auto html_paths = expand_glob_patterns(working_dir, std::move(section.file_to_inline_paths));
    sections.push_back(ConfigFsCritical{
        .file_to_inline_paths = std::move(html_paths),
        .styles = std::move(section.styles),
        .css_custom_properties = custom_properties_from_json(std::move(section.css_custom_properties)),
    });
  }
  return sections;
}

// Each scroll's inherited spells followed by its own; a later record of one name wins.
Result<ScrollMap> scrolls_from_json(const std::vector<ConfigFsScrollJSON>& records) {
  ScrollMap map;
  ScrollIndex index(records);
  for (const auto& record : records) {
    std::vector<std::string> spells;
    if (auto inherited = collect_with_index(record, index, spells); !inherited) {
      return fail(std::move(inherited.error()));
    }
    spells.insert(spells.end(), record.spells.begin(), record.spells.end());
    map.insert_or_assign(record.name, std::move(spells));
  }
  return map;
}

// The configuration file's records as the run's configuration, before the files beside it;
// the patterns are matched against the working directory. The steps run in this order because
// the glob notices of the projects come before those of the critical sections, and both before
// a scroll's error.
Result<ConfigFs> config_from_json(const std::filesystem::path& working_dir, ConfigFsJSON json) {
  ConfigFs config;
  config.shared_spells = section_spells(json);
  if (json.variables) config.variables = sorted_pairs(std::move(*json.variables));
  config.projects = projects_from_json(working_dir, std::move(json.projects));
  if (json.shared) config.shared = shared_from_json(std::move(*json.shared));
  if (json.critical) config.critical = critical_from_json(working_dir, std::move(*json.critical));
  if (json.scrolls) {
    auto scrolls = scrolls_from_json(*json.scrolls);
    if (!scrolls) return fail(std::move(scrolls.error()));
    config.scrolls = std::move(*scrolls);
  }
  config.lock = json.lock;
  return config;
}

}  // namespace

Result<ConfigFs> load_config(const std::filesystem::path& working_dir) {
  const auto file = config_file_path(working_dir);
  if (!file) return fail(file.error());
  const auto text = read_file_utf8(*file);
  if (!text) return fail(text.error());
  auto parsed = read_config_json(*text);
  if (!parsed) return fail(EngineError::serialization(std::move(parsed.error())));
  auto config = config_from_json(working_dir, std::move(*parsed));
  if (!config) return config;

  auto animations = load_custom_animations(working_dir);
  if (!animations) return fail(animations.error());
  config->custom_animations = std::move(*animations);

  auto scrolls = merge_external_scrolls(working_dir, std::move(config->scrolls));
  if (!scrolls) return fail(scrolls.error());
  config->scrolls = std::move(*scrolls);

  auto variables = merge_external_variables(working_dir, std::move(config->variables));
  if (!variables) return fail(variables.error());
  config->variables = std::move(*variables);

  return config;
}

}  // namespace quorvane
