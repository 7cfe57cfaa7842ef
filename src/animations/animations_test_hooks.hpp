// What only the tests look at in the built-in animation table: a fresh build of it, and
// whether the process-wide table has been built yet. The engine itself uses neither.
#pragma once

#include "animations/animations.hpp"

namespace quorvane {

// A new map of the 730 built-in names to their templates.
AnimationTable build_builtin_animations();
// Whether BUILTIN_ANIMATIONS has been built in this process (it is built on first use only).
bool builtin_animations_built();

}  // namespace quorvane
