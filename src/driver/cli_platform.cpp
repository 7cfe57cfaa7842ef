// The process-backed driver platform.
// The working directory is read per run; every relative path of the run resolves against it.
#include "driver/cli_platform.hpp"

#include <system_error>

#include "driver/terminal_style.hpp"
#include "platform/files.hpp"

namespace quorvane {

bool ProcessCliPlatform::colors_enabled() const { return process_colors_enabled(); }

Result<std::filesystem::path> ProcessCliPlatform::current_dir() const {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) return fail(io_error_from(ec));
  return dir;
}

}  // namespace quorvane
