// The 730 built-in keyframe animations (built on first use) and the lookups that find
// an animation's keyframes and placeholder rule by name, built in or custom.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "animations/custom_animations.hpp"
#include "core/engine_error.hpp"
#include "platform/regex.hpp"

namespace quorvane {

using AnimationTable = std::unordered_map<std::string_view, std::string_view>;

// The process-wide BUILTIN_ANIMATIONS, built on first access.
const AnimationTable& builtin_animations();

// The keyframes text and the placeholder rule of a template; `name` serves the error text.
Result<std::pair<std::string, std::string>> split_animation_template(const Regex& placeholder,
                                                                     std::string_view animation_template,
                                                                     std::string_view name);

// The keyframes of the first animation named by a word of the value: built in first, then custom.
Result<std::optional<std::string>> find_animation_keyframes(const CustomAnimations& custom, const Regex& placeholder,
                                                            std::string_view value);

}  // namespace quorvane
