// The custom animations of a run: the project's own keyframes, by animation name.
// The configuration loads them; the animation lookups search them after the built-in ones.
#pragma once

#include <string>
#include <unordered_map>

namespace quorvane {

// Animation name (a file's stem) -> the CSS text of its file.
using CustomAnimations = std::unordered_map<std::string, std::string>;

}  // namespace quorvane
