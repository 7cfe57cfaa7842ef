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

// The matches of the four attribute patterns, each list left to right without overlap.
struct AttributeMatches {
  std::vector<ClassMatch> class_name_quoted;
  std::vector<ClassMatch> class_quoted;
  std::vector<ClassMatch> class_name_braced;
  std::vector<ClassMatch> class_braced;

  void clear();
};

// One pass over the text for the className/class patterns in quoted and braced form.
void scan_attributes(std::string_view text, AttributeMatches& out);

// The matches of the q! template pattern, left to right.
void scan_templates(std::string_view text, std::vector<ClassMatch>& out);

}  // namespace quorvane
