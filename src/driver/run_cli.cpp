// One run of the driver: what is written in which order, and where a failure turns the
// run into the failure report.
#include "driver/run_cli.hpp"

#include <algorithm>
#include <filesystem>

#include "buffer/message_buffer.hpp"
#include "commands/dispatch_mode.hpp"
#include "driver/elapsed_format.hpp"
#include "driver/spinner.hpp"
#include "driver/terminal_style.hpp"
#include "infrastructure/css_optimizer/minifying_css_optimizer.hpp"

namespace quorvane {
namespace {

// Both reports start with this whether or not a spinner was drawn, so redirected output contains
// these bytes too.
constexpr std::string_view CLEAR_LINE = "\r\x1b[2K";
constexpr std::string_view SUCCESS_FACE = SPINNER_TICK_STRINGS.back();
constexpr std::string_view FAILURE_FACE = " |(x ~ x)|";

// Steps from the working directory to the end of the mode.
Status run_mode(std::string_view mode, CliPlatform& platform) {
  // The directory is read once and handed to both the optimiser and the mode, so the two resolve
  // paths against the same place.
  const auto current_dir = platform.current_dir();
  if (!current_dir) return fail(current_dir.error());
  // Created before the mode is dispatched, so a failure here ends the run before any mode starts.
  const auto optimizer =
      MinifyingCssOptimizer::create(*current_dir, platform.browser_resolver(), platform.css_library());
  if (!optimizer) return fail(optimizer.error());
  return dispatch_mode(mode, *current_dir, *optimizer);
}

}  // namespace

std::string banner_text(bool colors) {
  std::string text("\n");
  text += styled(" Quorvane CSS ", BANNER_STYLE, colors);
  text += "  Ritual initiated\n\n";
  return text;
}

std::string success_line_text() {
  std::string text(CLEAR_LINE);
  text += SUCCESS_FACE;
  text += "  Spells cast successfully.\n";
  return text;
}

std::string success_details_text(bool colors, std::chrono::nanoseconds elapsed,
                                 std::span<const std::string> notices) {
  std::string text;
  // The success line already ended its row, so each lone newline here makes a blank row: one
  // before the list and one after it, or a single one when there are no notices.
  if (!notices.empty()) {
    text += '\n';
    for (const std::string& notice : notices) {
      text += "  \u2022 ";
      text += notice;
      text += '\n';
    }
  }
  text += '\n';
  text += styled(" Enchanted in " + format_elapsed(elapsed) + "! ", BANNER_STYLE, colors);
  text += "\n\n";
  return text;
}

std::string failure_report_text(bool colors, const EngineError& error) {
  std::string text(CLEAR_LINE);
  text += FAILURE_FACE;
  text += "\n\n";
  text += styled(" Cursed! ", CURSED_STYLE, colors);
  text += ' ';
  text += error.message();
  text += '\n';
  return text;
}

Status run_cli(std::span<const std::string> args, CliPlatform& platform) {
  OutputStream& out = platform.standard_output();
  const bool colors = platform.colors_enabled();
  // Written before the spinner exists, because its ticker thread may write to the same stream as
  // soon as it starts.
  out.write(banner_text(colors));

  Spinner spinner(out);
  const auto start = platform.now();
  // Without a second argument the mode is empty, and dispatch_mode still receives it.
  const std::string_view mode = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
  Status result = run_mode(mode, platform);
  // Must come before either report: it joins the ticker, so no frame can land inside the text that
  // follows.
  spinner.finish_and_clear();

  if (!result) {
    out.write(failure_report_text(colors, result.error()));
    return result;
  }

  out.write(success_line_text());
  // The clock is read after the spinner has stopped and the success line is out, so both count
  // towards the time; a platform clock that steps back gives zero.
  const auto elapsed =
      std::max(std::chrono::steady_clock::duration::zero(), platform.now() - start);
  // Collected only on success; a failed run returns above without printing its notices.
  const std::vector<std::string> notices = get_messages();
  out.write(success_details_text(colors, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed), notices));
  return result;
}

}  // namespace quorvane
