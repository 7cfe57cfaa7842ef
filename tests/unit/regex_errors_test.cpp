// A pattern engine error (here a match limit the pattern sets itself) reaches the caller of
// every operation that searches with a pattern, as a Regex error and never as "no match".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "animations/animations.hpp"
#include "core/css_generator/fluid_sizes.hpp"
#include "core/parser/extraction_patterns.hpp"
#include "platform/regex.hpp"

namespace quorvane {
namespace {

// Backtracks without end on a run of "a" that no ";" ends, so the limit stops it.
const Regex& limited() {
  static const Regex regex = *Regex::compile("(*LIMIT_MATCH=1000)(a+)+(?:;|$)");
  return regex;
}

const std::string RUN = std::string(40, 'a') + "b";

TEST(RegexErrorsTest, ReachTheCallerAsRegexErrors) {
  struct Case {
    std::string name;
    std::function<Status()> run;
  };
  const std::vector<Case> cases = {
      {"collect_classes_by_regex",
       [] {
         std::vector<std::string> tokens;
         std::unordered_set<std::string> seen;
         return collect_classes_by_regex(RUN, limited(), nullptr, tokens, seen, CaptureMode::Template);
       }},
      {"parse_numeric_value",
       [] {
         auto value = parse_numeric_value(limited(), RUN);
         return value ? Status{} : fail(value.error());
       }},
      {"split_animation_template",
       [] {
         auto parts = split_animation_template(limited(), RUN, "spin");
         return parts ? Status{} : fail(parts.error());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status status = c.run();
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().kind(), ErrorKind::Regex);
    EXPECT_EQ(status.error().message(), "Regex error: match limit exceeded");
  }
}

}  // namespace
}  // namespace quorvane
