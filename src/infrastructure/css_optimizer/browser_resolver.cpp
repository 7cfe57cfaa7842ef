// Combining the lines of a .browserslistrc into one Browserslist query.
// Comments and blank lines would otherwise reach the resolver as unknown queries.
#include "infrastructure/css_optimizer/browser_resolver.hpp"

#include "platform/text.hpp"

namespace quorvane {

std::string combine_browser_queries(std::span<const std::string> lines) {
  std::string query;
  bool first = true;
  for (const std::string& line : lines) {
    std::string_view part = line;
    const std::size_t hash = part.find('#');
    if (hash != std::string_view::npos) part = part.substr(0, hash);
    if (trim_white_space(part).empty()) continue;
    if (!first) query += ", ";
    query += part;
    first = false;
  }
  return query;
}

}  // namespace quorvane
