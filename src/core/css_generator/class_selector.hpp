// The CSS selector of a spell's class text (`ClassSelector`, `create_class_selector`) and
// the escaping of one class character (`escape_selector_char`).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/engine_error.hpp"

namespace quorvane {

inline constexpr std::string_view SPACE_NOTICE =
    "HTML does not support spaces. To separate values use underscore ('_') instead";

struct ClassSelector {
  // The base selector, then the effects as pseudo-classes, then the focus.
  std::string selector;
  // "." and the escaped class text; ".q\!" ... "\;" for a template.
  std::string base_selector;

  bool operator==(const ClassSelector&) const = default;
};

// How many space notices the calling thread has queued so far, so that work done once can
// queue the same notices again when its result is reused.
std::size_t space_notices_raised();

// Queues the space notice that many times, as the selectors that raised them would.
void queue_space_notices(std::size_t count);

// While one lives, the calling thread's space notices are counted but not queued, so that
// work done ahead can queue them later, in the order the work is used.
class SpaceNoticeDeferral {
 public:
  SpaceNoticeDeferral();
  ~SpaceNoticeDeferral();
  SpaceNoticeDeferral(const SpaceNoticeDeferral&) = delete;
  SpaceNoticeDeferral& operator=(const SpaceNoticeDeferral&) = delete;

 private:
  bool outer_;
};

// The selector text of one character: ASCII punctuation other than "-" gets a backslash,
// everything else is itself. A space stays a space and queues the space notice.
std::string escape_selector_char(char32_t c);

// The selector of a class text with its effects ("," separated) and focus ("_" for spaces).
// A digit that would start the class name (first, or after a leading "-") is written as a
// code-point escape ("\32 " for "2"). An empty class text is an InvalidSpellFormat error.
Result<ClassSelector> create_class_selector(std::string_view class_text, std::string_view effects,
                                            std::string_view focus, bool with_template);

}  // namespace quorvane
