// Small text helpers used across the engine: literal replace-all and splitting.
// All work on UTF-8 bytes; separators are compared byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Replaces every non-overlapping occurrence of `from` (left to right) by `to`.
std::string replace_all_text(std::string_view text, std::string_view from, std::string_view to);

// Splits at every occurrence of the separator, keeping empty pieces.
std::vector<std::string_view> split_text(std::string_view text, std::string_view separator);

// Trims ASCII and Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace quorvane
