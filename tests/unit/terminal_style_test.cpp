/*
 * Checks the escape sequences placed around styled text and the rule that decides whether colours
 * are used. The rule takes its inputs as plain values in a ColorEnvironment, so the table needs
 * neither a real terminal nor changes to the process environment.
 */
#include <gtest/gtest.h>

#include "driver/terminal_style.hpp"

namespace quorvane {
namespace {

TEST(TerminalStyleTest, StyledTextCarriesBothColoursAndAReset) {
  EXPECT_EQ(styled(" Quorvane CSS ", BANNER_STYLE, true), "\x1b[38;5;15m\x1b[48;5;55m Quorvane CSS \x1b[0m");
  EXPECT_EQ(styled(" Cursed! ", CURSED_STYLE, true), "\x1b[38;5;15m\x1b[41m Cursed! \x1b[0m");
  // With colours off the text keeps its padding spaces and gains no escape bytes.
  EXPECT_EQ(styled(" Cursed! ", CURSED_STYLE, false), " Cursed! ");
}

TEST(TerminalStyleTest, ColourRule) {
  using Var = std::optional<std::string>;
  // Missing and empty differ: an empty NO_COLOR still turns colours off, while an unset one does
  // not.
  const Var unset;
  struct Case {
    std::string name;
    bool terminal;
    Var no_color, term, clicolor, clicolor_force;
    bool enabled;
  };
  // A CLICOLOR_FORCE other than "0" wins even over a redirect; otherwise a terminal, a usable
  // TERM, no NO_COLOR and a CLICOLOR other than "0" are all needed.
  const std::vector<Case> cases = {
      {"terminal with TERM", true, unset, "xterm-256color", unset, unset, true},
      {"not a terminal", false, unset, "xterm", unset, unset, false},
      {"NO_COLOR set", true, "1", "xterm", unset, unset, false},
      {"NO_COLOR set but empty", true, "", "xterm", unset, unset, false},
      {"TERM unset", true, unset, unset, unset, unset, false},
      {"TERM dumb", true, unset, "dumb", unset, unset, false},
      {"CLICOLOR 0", true, unset, "xterm", "0", unset, false},
      {"CLICOLOR 1", true, unset, "xterm", "1", unset, true},
      {"CLICOLOR_FORCE 1 beats a redirect and NO_COLOR", false, "1", unset, "0", "1", true},
      {"CLICOLOR_FORCE empty counts as set", false, unset, unset, unset, "", true},
      {"CLICOLOR_FORCE 0 is not forcing", false, unset, "xterm", unset, "0", false},
      {"CLICOLOR_FORCE 0 leaves the terminal rule", true, unset, "xterm", unset, "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colors_enabled(ColorEnvironment{c.terminal, c.no_color, c.term, c.clicolor, c.clicolor_force}),
              c.enabled);
  }
}

}  // namespace
}  // namespace quorvane
