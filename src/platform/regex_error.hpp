// The platform's regular-expression failure: PCRE2's description of a pattern that did not
// compile or of a search that could not finish. The engine reads it as its Regex error.
#pragma once

#include <string>

namespace quorvane {

// A pattern that did not compile, or a search that could not finish (a match limit, a
// subject that is not UTF-8): the regex engine's description, or a fixed text.
struct RegexError {
  std::string description;
  std::string text() const { return description; }
};

}  // namespace quorvane
