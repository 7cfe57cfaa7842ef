// Mode dispatch: "init" makes sure the configuration exists, "build" runs one build,
// "shorten" rewrites sources to short aliases; any other word is rejected as it is.
#include "commands/dispatch_mode.hpp"

#include <string>

#include "commands/shorten.hpp"
#include "core/config/config_bootstrap.hpp"
#include "core/css_builder/css_builder.hpp"
#include "platform/phase_timer.hpp"

namespace quorvane {

Status dispatch_mode(std::string_view mode, const std::filesystem::path& current_dir,
                     const CssOptimizer& optimizer) {
  if (mode == "init") {
    auto config = get_or_create_config(current_dir, "init");
    if (!config) return fail(std::move(config.error()));
    return {};
  }
  if (mode == "build") {
    auto config = [&] {
      QV_PHASE(Config);
      return get_or_create_config(current_dir, "build");
    }();
    if (!config) return fail(std::move(config.error()));
    auto builder = CssBuilder::create(*config, current_dir, optimizer);
    if (!builder) return fail(std::move(builder.error()));
    return builder->build();
  }
  if (mode == "shorten") return shorten(current_dir);
  return fail(EngineError::invalid_input(std::string(mode)));
}

}  // namespace quorvane
