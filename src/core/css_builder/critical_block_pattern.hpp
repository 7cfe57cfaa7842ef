// What an injected critical block looks like, as a pattern: the oracle that the unit test and
// the fuzz target hold the linear block search to. The engine itself never compiles it.
#pragma once

#include <string_view>

namespace quorvane {

// The opening tag, then the shortest run (line feeds included) up to the first "</style>".
// remove_critical_blocks must find exactly its matches.
inline constexpr std::string_view CRITICAL_CSS_PATTERN = "(?s)<style data-quorvane-critical-css>.*?</style>";

}  // namespace quorvane
