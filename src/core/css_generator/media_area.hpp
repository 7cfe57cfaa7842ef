// The five named screen sizes (`SCREEN_SIZES`) and `wrap_in_media`, which wraps a rule in
// the media query of a spell's area: a named size or a raw query with "_" for spaces.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorvane {

struct ScreenSize {
  std::string_view name;
  std::string_view min_width;
};

inline constexpr std::array<ScreenSize, 5> SCREEN_SIZES = {{
    {"sm", "640px"},
    {"md", "768px"},
    {"lg", "1024px"},
    {"xl", "1280px"},
    {"2xl", "1536px"},
}};

// "@media (min-width: W){css}" for a size name (exact match), else "@media AREA{css}"
// with every "_" of the area turned into a space. Never fails.
std::string wrap_in_media(std::string_view area, std::string_view css);

}  // namespace quorvane
