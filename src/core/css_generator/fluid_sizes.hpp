// Rule text of the generator's general arm, with the size functions mfs (one clamp()) and
// mrs (the minimum size plus one @media rule per screen width) expanded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_error.hpp"
#include "platform/regex.hpp"

namespace quorvane {

// The generator's three size patterns: name(arguments), a unit (letters), a number.
struct SizePatterns {
  const Regex& function_call;
  const Regex& unit;
  const Regex& number;
};

struct FluidExpansion {
  // The value with each converted call replaced by its base text, words joined by one space.
  std::string base_value;
  // One @media rule per screen width, in first-seen order; empty without a converted mrs call.
  std::string media_css;

  bool operator==(const FluidExpansion&) const = default;
};

// "selector{property:value;}" with mfs and mrs calls expanded, followed by the mrs media rules.
Result<std::string> generate_rule_with_fluid_values(const SizePatterns& patterns, std::string_view value,
                                                    std::string_view selector, std::string_view property);

// Expands the mfs and mrs calls among `calls` (every function_call match in `value`, in order).
// Nothing when the joined result equals the value.
Result<std::optional<FluidExpansion>> expand_fluid_sizes(const SizePatterns& patterns, std::string_view value,
                                                         const std::vector<RegexMatch>& calls,
                                                         std::string_view property, std::string_view selector);

// The first unsigned decimal number of the text.
Result<double> parse_numeric_value(const Regex& number_regex, std::string_view text);

}  // namespace quorvane
