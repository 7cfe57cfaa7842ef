// Condensing resolved browsers into the minifier's targets.
// Version texts are read leniently: only the first number is required.
#include "infrastructure/css_optimizer/browser_targets.hpp"

#include <charconv>

namespace quorvane {
namespace {

// An unsigned 32-bit decimal with an optional leading "+", nothing else.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // std::from_chars accepts no plus sign, so one is removed by hand; "++5" still fails on the
  // second.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing stops without an error at the first non-digit, so the end check is what rejects "12a";
  // the error check catches overflow, such as 4294967296.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const BrowserFamily* family_of(std::string_view name) {
  for (const auto& family : RESOLVED_BROWSER_FAMILIES) {
    if (family.name == name) return &family;
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint32_t> pack_browser_version(std::string_view version) {
  // A range keeps its lower end: "15.2-15.3" is read as "15.2".
  const std::size_t dash = version.find('-');
  if (dash != std::string_view::npos) version = version.substr(0, dash);

  // Missing pieces stay empty, which reads as unreadable.
  std::array<std::string_view, 3> pieces{};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t dot = version.find('.');
    pieces[i] = version.substr(0, dot);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }

  const auto major = parse_u32(pieces[0]);
  if (!major) return std::nullopt;
  const std::uint32_t minor = parse_u32(pieces[1]).value_or(0);
  const std::uint32_t patch = parse_u32(pieces[2]).value_or(0);
  // One byte per number with the major highest, so for numbers up to 255 plain integer comparison
  // orders versions: "15.2" packs to 0x0F0200.
  return (*major & 0xFFu) << 16 | (minor & 0xFFu) << 8 | (patch & 0xFFu);
}

BrowserTargets condense_browser_targets(std::span<const ResolvedBrowser> browsers) {
  BrowserVersions versions;
  bool any = false;
  for (const auto& browser : browsers) {
    const BrowserFamily* family = family_of(browser.name);
    // Unknown names and unreadable versions are skipped, not reported as errors.
    if (family == nullptr) continue;
    const auto packed = pack_browser_version(browser.version);
    if (!packed) continue;
    auto& slot = versions.*(family->field);
    // The lowest version of a family wins: 120 followed by 109 leaves 109.
    if (!slot || *slot > *packed) slot = *packed;
    any = true;
  }
  BrowserTargets targets;
  // Set only when at least one browser counted, so a list with no usable entry leaves the default
  // targets.
  if (any) targets.browsers = versions;
  return targets;
}

std::vector<std::string> split_browserslist_lines(std::string_view text) {
  std::vector<std::string> lines;
  // A final line feed adds no empty line, so "a\n" gives one line, while blank lines in between
  // are kept as empty strings.
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    // A carriage return is dropped only before a line feed; one at the very end of the text stays.
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (feed == std::string_view::npos) break;
    text.remove_prefix(feed + 1);
  }
  return lines;
}

}  // namespace quorvane
