// The in-memory configuration of one run (`ConfigFs` and its records), built from the
// configuration file, external scroll and variable files and custom animation files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animations/custom_animations.hpp"
#include "core/config/config_json.hpp"
#include "core/engine_error.hpp"
#include "core/spell/spell.hpp"

namespace quorvane {

using NameValue = std::pair<std::string, std::string>;
using Variables = std::vector<NameValue>;

struct ConfigFsCssCustomProperties {
  std::string element;
  std::string data_param;
  std::string data_value;
  std::vector<NameValue> css_variables;
  bool operator==(const ConfigFsCssCustomProperties&) const = default;
};

struct ConfigFsProject {
  std::string project_name;
  std::vector<std::string> input_paths;
  std::optional<std::string> output_dir_path;
  std::optional<std::string> single_output_file_name;
  bool operator==(const ConfigFsProject&) const = default;
};

struct ConfigFsShared {
  std::string output_path;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::vector<ConfigFsCssCustomProperties>> css_custom_properties;
  bool operator==(const ConfigFsShared&) const = default;
};

struct ConfigFsCritical {
  std::vector<std::string> file_to_inline_paths;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::vector<ConfigFsCssCustomProperties>> css_custom_properties;
  bool operator==(const ConfigFsCritical&) const = default;
};

struct ConfigFs {
  std::vector<ConfigFsProject> projects;
  std::optional<Variables> variables;
  std::optional<std::vector<ConfigFsShared>> shared;
  std::optional<std::vector<ConfigFsCritical>> critical;
  SharedSpellSet shared_spells;
  CustomAnimations custom_animations;
  std::optional<ScrollMap> scrolls;
  std::optional<bool> lock;
};

// Builds the run's configuration from the configuration file under the working directory,
// then the custom animations and the external scroll and variable files.
Result<ConfigFs> load_config(const std::filesystem::path& working_dir);

// The paths that the glob patterns match, pattern by pattern; a rejected pattern is a notice.
// Relative patterns are matched against the working directory and give relative paths.
std::vector<std::string> expand_glob_patterns(const std::filesystem::path& working_dir,
                                              std::vector<std::string> patterns);

// The file's custom-property blocks, ":root" standing in for a missing element.
std::optional<std::vector<ConfigFsCssCustomProperties>> custom_properties_from_json(
    std::optional<std::vector<ConfigFsCSSCustomPropertiesJSON>> blocks);

// Appends the spells that a scroll inherits through `extends`, depth-first; a scroll that is
// already being resolved further up the chain (a cycle) contributes nothing again. Fails with
// InvalidInput when the inheritance grows past a fixed bound (scrolls that extend the next one
// twice, level after level).
Status collect_extended_scroll_spells(const ConfigFsScrollJSON& scroll, const std::vector<ConfigFsScrollJSON>& scrolls,
                                      std::vector<std::string>& spells);

// Stable sort on the name alone, byte by byte.
void sort_by_name(std::vector<NameValue>& pairs);

}  // namespace quorvane
