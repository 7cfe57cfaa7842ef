// Terminal colours of the driver's output: the two styles, how a styled text is written,
// and the rule that decides whether standard output gets colours at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The SGR parameters of a foreground and a background colour.
struct TerminalStyle {
  std::string_view foreground;
  std::string_view background;
};

// Colour 15 on colour 55 of the 256-colour palette: the product name and the elapsed time.
inline constexpr TerminalStyle BANNER_STYLE{"38;5;15", "48;5;55"};
// Colour 15 of the 256-colour palette on the standard red background: the failure tag.
inline constexpr TerminalStyle CURSED_STYLE{"38;5;15", "41"};

// The foreground escape, the background escape, the text and the reset escape when colours
// are on; the bare text when they are off.
std::string styled(std::string_view text, const TerminalStyle& style, bool colors);

// What the colour rule looks at; an absent variable is not set.
struct ColorEnvironment {
  bool stdout_is_terminal = false;
  std::optional<std::string> no_color;
  std::optional<std::string> term;
  std::optional<std::string> clicolor;
  std::optional<std::string> clicolor_force;
};

// On when CLICOLOR_FORCE is set to anything but "0"; otherwise on when standard output is a
// terminal, NO_COLOR is not set, TERM is set and not "dumb", and CLICOLOR is not "0".
bool colors_enabled(const ColorEnvironment& environment);

// The rule applied to this process's standard output and environment, decided on the first
// call and kept for the rest of the process.
bool process_colors_enabled();

}  // namespace quorvane
