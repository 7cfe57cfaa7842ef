// What lies beside the configuration file: the custom animation files of
// `quorvane/animations` and the external scroll and variable files of `quorvane/config`.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/config/config_fs.hpp"
#include "core/engine_error.hpp"

namespace quorvane {

inline constexpr std::string_view EXTERNAL_SCROLLS_PATTERN = "quorvane.*.scrolls.json";
inline constexpr std::string_view EXTERNAL_VARIABLES_PATTERN = "quorvane.*.variables.json";

// Animation name (file stem) -> CSS text, one per ".css" file; an empty directory is removed.
Result<CustomAnimations> load_custom_animations(const std::filesystem::path& working_dir);

// Adds the scrolls of the external scroll files whose names are not known yet (first
// definition wins); absent when there is no scroll at all. Fails only when the base
// directory cannot be located; problems with the files become notices.
Result<std::optional<ScrollMap>> merge_external_scrolls(const std::filesystem::path& working_dir,
                                                        std::optional<ScrollMap> scrolls);

// Adds the variables of the external variable files whose names are not known yet, sorted
// by name; absent when there is no variable at all. Fails as merge_external_scrolls does.
Result<std::optional<Variables>> merge_external_variables(const std::filesystem::path& working_dir,
                                                          std::optional<Variables> variables);

}  // namespace quorvane
