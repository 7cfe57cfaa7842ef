// Linear-time scanners that find exactly the matches of the five extraction patterns.
// The template and braced patterns backtrack quadratically on unclosed input; these never do.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvane {

// One match of an extraction pattern: its byte span in the text and the capture its pass takes
// (the quoted value's inside, the whole template, or the text between the outer braces).
struct ClassMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view capture;

  bool operator==(const ClassMatch&) const = default;
};

// The matches of the five extraction patterns, in pass order, each list left to right
// without overlap.
struct ClassMatches {
  std::vector<ClassMatch> class_name_quoted;
  std::vector<ClassMatch> class_quoted;
  std::vector<ClassMatch> templates;
  std::vector<ClassMatch> class_name_braced;
  std::vector<ClassMatch> class_braced;
};

// One pass over the text that finds the matches of all five patterns, with the widest vectors
// the processor has.
void scan_class_matches(std::string_view text, ClassMatches& out);

}  // namespace quorvane
