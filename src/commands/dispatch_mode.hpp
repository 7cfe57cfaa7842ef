// The engine's top: one run's mode word ("init", "build", "shorten") carried out in the
// working directory with the run's optimiser.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/engine_error.hpp"
#include "infrastructure/css_optimizer/css_optimizer.hpp"

namespace quorvane {

// Runs the mode to completion or to its first error. Mode words are compared byte for
// byte; any other text fails with InvalidInput carrying the text itself.
Status dispatch_mode(std::string_view mode, const std::filesystem::path& current_dir,
                     const CssOptimizer& optimizer);

}  // namespace quorvane
