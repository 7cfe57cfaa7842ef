// The configuration file's JSON records, read strictly (object or array form) with the
// reader's exact error texts, and the writer of the default configuration.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/json/json_error.hpp"

namespace quorvane {

using StringMap = std::unordered_map<std::string, std::string>;

struct ConfigFsScrollJSON {
  std::string name;
  std::vector<std::string> spells;
  std::optional<std::vector<std::string>> extends;
};

struct ConfigFsProjectJSON {
  std::string project_name;
  std::vector<std::string> input_paths;
  std::optional<std::string> output_dir_path;
  std::optional<std::string> single_output_file_name;
};

struct ConfigFsCSSCustomPropertiesJSON {
  std::optional<std::string> element;
  std::string data_param;
  std::string data_value;
  StringMap css_variables;
};

struct ConfigFsSharedJSON {
  std::string output_path;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::vector<ConfigFsCSSCustomPropertiesJSON>> css_custom_properties;
};

struct ConfigFsCriticalJSON {
  std::vector<std::string> file_to_inline_paths;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::vector<ConfigFsCSSCustomPropertiesJSON>> css_custom_properties;
};

struct ConfigFsJSON {
  std::optional<std::string> schema;
  std::optional<StringMap> variables;
  std::optional<std::vector<ConfigFsScrollJSON>> scrolls;
  std::vector<ConfigFsProjectJSON> projects;
  std::optional<std::vector<ConfigFsSharedJSON>> shared;
  std::optional<std::vector<ConfigFsCriticalJSON>> critical;
  std::optional<bool> lock;
};

// Reads the whole configuration file text into its records.
std::expected<ConfigFsJSON, JsonError> read_config_json(std::string_view text);

// The exact text of the default configuration.
std::string default_config_json();

}  // namespace quorvane
