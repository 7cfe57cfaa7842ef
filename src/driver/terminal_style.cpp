// Writing styled texts and deciding on colours.
// The process-wide decision is taken once, so every run of a process looks the same.
#include "driver/terminal_style.hpp"

#include "platform/environment.hpp"
#include "platform/std_streams.hpp"

namespace quorvane {

std::string styled(std::string_view text, const TerminalStyle& style, bool colors) {
  if (!colors) return std::string(text);
  std::string out;
  out.reserve(text.size() + 32);
  out += "\x1b[";
  out += style.foreground;
  out += "m\x1b[";
  out += style.background;
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

bool colors_enabled(const ColorEnvironment& environment) {
  if (environment.clicolor_force && *environment.clicolor_force != "0") return true;
  return environment.stdout_is_terminal && !environment.no_color && environment.term &&
         *environment.term != "dumb" && environment.clicolor.value_or("") != "0";
}

bool process_colors_enabled() {
  static const bool enabled = colors_enabled(ColorEnvironment{
      .stdout_is_terminal = descriptor_is_terminal(1),
      .no_color = get_environment_variable("NO_COLOR"),
      .term = get_environment_variable("TERM"),
      .clicolor = get_environment_variable("CLICOLOR"),
      .clicolor_force = get_environment_variable("CLICOLOR_FORCE"),
  });
  return enabled;
}

}  // namespace quorvane
