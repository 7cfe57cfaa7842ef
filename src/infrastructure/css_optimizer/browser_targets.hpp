// The browser targets the minifier works for: the lowest selected version of nine browser
// families, and how resolved (browser name, version text) pairs are condensed into them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One browser that the resolver selected, as it names it: "chrome" and "109", "ios_saf"
// and "15.2-15.3", "op_mini" and "all".
struct ResolvedBrowser {
  std::string name;
  std::string version;

  bool operator==(const ResolvedBrowser&) const = default;
};

// Versions packed as major << 16 | minor << 8 | patch, one byte each; absent when no
// selected browser belongs to the family.
struct BrowserVersions {
  std::optional<std::uint32_t> android;
  std::optional<std::uint32_t> chrome;
  std::optional<std::uint32_t> edge;
  std::optional<std::uint32_t> firefox;
  std::optional<std::uint32_t> ie;
  std::optional<std::uint32_t> ios_saf;
  std::optional<std::uint32_t> opera;
  std::optional<std::uint32_t> safari;
  std::optional<std::uint32_t> samsung;

  bool operator==(const BrowserVersions&) const = default;
};

struct BrowserTargets {
  // Absent when none of the selected browsers belongs to any of the nine families.
  std::optional<BrowserVersions> browsers;
  // CSS feature flags to force on or off; always empty.
  std::uint32_t include = 0;
  std::uint32_t exclude = 0;

  bool operator==(const BrowserTargets&) const = default;
};

using BrowserVersionField = std::optional<std::uint32_t> BrowserVersions::*;

struct BrowserFamily {
  std::string_view name;
  BrowserVersionField field;
};

// The nine families in field order, named as the CSS library names its targets.
inline constexpr std::array<BrowserFamily, 9> BROWSER_FAMILIES = {{
    {"android", &BrowserVersions::android},
    {"chrome", &BrowserVersions::chrome},
    {"edge", &BrowserVersions::edge},
    {"firefox", &BrowserVersions::firefox},
    {"ie", &BrowserVersions::ie},
    {"ios_saf", &BrowserVersions::ios_saf},
    {"opera", &BrowserVersions::opera},
    {"safari", &BrowserVersions::safari},
    {"samsung", &BrowserVersions::samsung},
}};

// Resolver browser names and the family each fills; every other name is ignored.
inline constexpr std::array<BrowserFamily, 12> RESOLVED_BROWSER_FAMILIES = {{
    {"android", &BrowserVersions::android},
    {"chrome", &BrowserVersions::chrome},
    {"and_chr", &BrowserVersions::chrome},
    {"edge", &BrowserVersions::edge},
    {"firefox", &BrowserVersions::firefox},
    {"and_ff", &BrowserVersions::firefox},
    {"ie", &BrowserVersions::ie},
    {"ios_saf", &BrowserVersions::ios_saf},
    {"opera", &BrowserVersions::opera},
    {"op_mob", &BrowserVersions::opera},
    {"safari", &BrowserVersions::safari},
    {"samsung", &BrowserVersions::samsung},
}};

// Packs a resolver version text: the part before the first "-", pieces split at ".", the
// first a required unsigned 32-bit decimal, the second and third 0 when missing or
// unreadable, each taken mod 256. "15.6" gives 0x000F0600; "TP" and "all" give nothing.
std::optional<std::uint32_t> pack_browser_version(std::string_view version);

// The lowest packed version of each family among the resolved browsers.
BrowserTargets condense_browser_targets(std::span<const ResolvedBrowser> browsers);

// The lines of a .browserslistrc text: split at line feeds, a carriage return directly before
// a line feed removed with it, a last line without line feed kept, no line after a final one.
std::vector<std::string> split_browserslist_lines(std::string_view text);

}  // namespace quorvane
