// The terminal front end of one run: banner, spinner, the run's optimiser and mode, then
// the success report (notices, elapsed time) or the failure report.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "core/engine_error.hpp"
#include "driver/cli_platform.hpp"

namespace quorvane {

// Runs the mode in the second argument (the first is ignored) and prints the reports on the
// platform's standard output; gives the run's error unchanged.
Status run_cli(std::span<const std::string> args, CliPlatform& platform);

// The report texts, byte for byte, as run_cli writes them.
std::string banner_text(bool colors);
std::string success_line_text();
// What follows the success line: the notices (when there are any), the elapsed time.
std::string success_details_text(bool colors, std::chrono::nanoseconds elapsed,
                                 std::span<const std::string> notices);
std::string failure_report_text(bool colors, const EngineError& error);

}  // namespace quorvane
