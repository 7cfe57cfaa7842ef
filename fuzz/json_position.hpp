// The position check of the JSON targets: an error's line and column must lie within the
// text that was read (lines from 1, columns counting characters, 0 before the first).
#pragma once

#include <algorithm>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/json/json_error.hpp"

namespace quorvane::fuzz {

inline void check_json_error(const JsonError& error, std::string_view text) {
  FUZZ_CHECK(!error.message.empty());
  FUZZ_CHECK(error.line.has_value() == error.column.has_value());
  if (error.line) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(*error.line >= 1 && *error.line <= lines);
    FUZZ_CHECK(*error.column <= text.size());
  }
  FUZZ_CHECK(!error.text().empty());
}

}  // namespace quorvane::fuzz
