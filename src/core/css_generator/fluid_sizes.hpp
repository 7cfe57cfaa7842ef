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

struct ResponsiveSize {
  std::string min_screen;        // such as 480px
  std::string min_screen_value;  // the calc() text from the minimum width on
  std::string max_screen;        // such as 1280px
  std::string max_screen_value;  // the maximum size as written, from the maximum width on
};

// What one converted call stands for.
struct FluidPlaceholder {
  // mfs: the clamp() text; mrs: the minimum size as written.
  std::string base;
  std::optional<ResponsiveSize> responsive_size;
};

struct ScreenSizeValues {
  std::string screen;
  std::vector<std::string> values;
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
