// What the optimiser needs from a CSS library: parse, minify for browser targets and print
// minified, in one call. The Node binding implements it; the core only sees this interface.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/css_optimizer/browser_targets.hpp"

namespace quorvane {

enum class CssStage { Parse, Minify, Print };

// A place in a sheet as the library reports it: lines from 0, columns from 1.
struct CssLocation {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const CssLocation&) const = default;
};

// The stage that failed and the library's description, with the place in the text when
// the library knows it (also written into the text).
struct CssLibraryError {
  CssStage stage;
  std::string text;
  std::optional<CssLocation> location = std::nullopt;
};

class CssLibrary {
 public:
  virtual ~CssLibrary() = default;
  // Parses the sheet without error recovery, minifies it for the targets with no unused
  // symbols, and gives the minified text alone.
  virtual std::expected<std::string, CssLibraryError> minify(std::string_view css,
                                                              const BrowserTargets& targets) const = 0;
  // A batch of about that many sheets is coming: a library may get ready for it meanwhile.
  virtual void expect_sheets(std::size_t /*count*/, const BrowserTargets& /*targets*/) const {}
  // Each sheet as minify gives it, in order; a library may work on several at once.
  virtual std::vector<std::expected<std::string, CssLibraryError>> minify_all(std::span<const std::string> sheets,
                                                                              const BrowserTargets& targets) const {
    std::vector<std::expected<std::string, CssLibraryError>> out;
    out.reserve(sheets.size());
    for (const std::string& css : sheets) out.push_back(minify(css, targets));
    return out;
  }
};

}  // namespace quorvane
