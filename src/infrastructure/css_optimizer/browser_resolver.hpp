// What the optimiser needs from a Browserslist resolver: query lines in, selected browsers
// out. The Node binding implements it; the core only sees this interface.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "infrastructure/css_optimizer/browser_targets.hpp"

namespace quorvane {

class BrowserResolver {
 public:
  virtual ~BrowserResolver() = default;
  // The browsers that the lines select, combined as one query (see
  // combine_browser_queries), in the resolver's order; or the resolver's error text.
  virtual std::expected<std::vector<ResolvedBrowser>, std::string> resolve(
      std::span<const std::string> lines) const = 0;
};

// The one query that the lines of a .browserslistrc form: the lines joined in order with
// ", ". As in Browserslist's own configuration files, text from a "#" to the end of its
// line is a comment, and lines that are then empty or blank are left out.
std::string combine_browser_queries(std::span<const std::string> lines);

}  // namespace quorvane
