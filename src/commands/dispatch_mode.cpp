// Mode dispatch: the three mode words and the unknown-mode error.
// The modes themselves are wired in together with the build orchestration.
#include "commands/dispatch_mode.hpp"

#include <string>

namespace quorvane {

Status dispatch_mode(std::string_view mode, const std::filesystem::path& current_dir,
                     const CssOptimizer& optimizer) {
  (void)current_dir;
  (void)optimizer;
  if (mode == "init" || mode == "build" || mode == "shorten") {
    // PLACEHOLDER: replaced when init, build and shorten are wired in.
    return fail(EngineError::runtime("mode not available yet"));
  }
  return fail(EngineError::invalid_input(std::string(mode)));
}

}  // namespace quorvane
