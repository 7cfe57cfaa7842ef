// The configuration file's records as typed JSON records: their keys in declaration
// order, and the default configuration written from the default record.
#include "core/config/config_json.hpp"

#include "platform/json/json_record.hpp"

namespace quorvane {
namespace {

// The schema shipped in the package, as editors resolve it from quorvane/config/.
constexpr std::string_view SCHEMA_REFERENCE = "../../node_modules/quorvane/schema/quorvane.config.schema.json";

}  // namespace

// Record order matters when names repeat: a name in `extends` resolves to the first record so
// named, while the finished scroll map keeps the last. With two records "a", a scroll extending
// "a" inherits the first one's spells.
template <>
struct JsonRecord<ConfigFsScrollJSON> {
  static constexpr std::string_view name = "ConfigFsScrollJSON";
  static constexpr auto fields = std::tuple{
      json_field("name", &ConfigFsScrollJSON::name),
      json_field("spells", &ConfigFsScrollJSON::spells),
      json_field("extends", &ConfigFsScrollJSON::extends),
  };
};

template <>
struct JsonRecord<ConfigFsProjectJSON> {
  static constexpr std::string_view name = "ConfigFsProjectJSON";
  // The key strings are the file format and the member names are not, so a member can be renamed
  // freely but a changed key breaks existing files.
  static constexpr auto fields = std::tuple{
      json_field("projectName", &ConfigFsProjectJSON::project_name),
      json_field("inputPaths", &ConfigFsProjectJSON::input_paths),
      json_field("outputDirPath", &ConfigFsProjectJSON::output_dir_path),
      json_field("singleOutputFileName", &ConfigFsProjectJSON::single_output_file_name),
  };
};

// `element` stays optional here; custom_properties_from_json later fills in ":root". The variables
// arrive in an unordered map and get a stable order only when sorted there.
template <>
struct JsonRecord<ConfigFsCSSCustomPropertiesJSON> {
  static constexpr std::string_view name = "ConfigFsCSSCustomPropertiesJSON";
  static constexpr auto fields = std::tuple{
      json_field("element", &ConfigFsCSSCustomPropertiesJSON::element),
      json_field("dataParam", &ConfigFsCSSCustomPropertiesJSON::data_param),
      json_field("dataValue", &ConfigFsCSSCustomPropertiesJSON::data_value),
      json_field("cssVariables", &ConfigFsCSSCustomPropertiesJSON::css_variables),
  };
};

template <>
struct JsonRecord<ConfigFsSharedJSON> {
  static constexpr std::string_view name = "ConfigFsSharedJSON";
  static constexpr auto fields = std::tuple{
      json_field("outputPath", &ConfigFsSharedJSON::output_path),
      json_field("styles", &ConfigFsSharedJSON::styles),
      json_field("cssCustomProperties", &ConfigFsSharedJSON::css_custom_properties),
  };
};

template <>
struct JsonRecord<ConfigFsCriticalJSON> {
  static constexpr std::string_view name = "ConfigFsCriticalJSON";
  // `fileToInlinePaths` holds glob patterns at this stage, expanded later against the working
  // directory.
  static constexpr auto fields = std::tuple{
      json_field("fileToInlinePaths", &ConfigFsCriticalJSON::file_to_inline_paths),
      json_field("styles", &ConfigFsCriticalJSON::styles),
      json_field("cssCustomProperties", &ConfigFsCriticalJSON::css_custom_properties),
  };
};

template <>
struct JsonRecord<ConfigFsJSON> {
  static constexpr std::string_view name = "ConfigFsJSON";
  // `$schema` is not carried over into ConfigFs.
  static constexpr auto fields = std::tuple{
      json_field("$schema", &ConfigFsJSON::schema),
      json_field("variables", &ConfigFsJSON::variables),
      json_field("scrolls", &ConfigFsJSON::scrolls),
      json_field("projects", &ConfigFsJSON::projects),
      json_field("shared", &ConfigFsJSON::shared),
      json_field("critical", &ConfigFsJSON::critical),
      json_field("lock", &ConfigFsJSON::lock),
  };
};

// The JsonError is passed on unchanged; load_config wraps it as a Serialization error, which keeps
// a malformed file from being taken for a missing one.
std::expected<ConfigFsJSON, JsonError> read_config_json(std::string_view text) {
  return read_json_record<ConfigFsJSON>(text);
}

// Must describe the same configuration as default_config_fs(), because get_or_create_config writes
// this text and returns that value without reading the file back.
std::string default_config_json() {
  ConfigFsJSON config;
  config.schema = std::string(SCHEMA_REFERENCE);
  // The initialisers are positional, and the last two members share a type, so reordering them in
  // the struct would still compile.
  config.projects.push_back(ConfigFsProjectJSON{"main", {}, std::nullopt, std::nullopt});
  return write_json_record(config);
}

}  // namespace quorvane
