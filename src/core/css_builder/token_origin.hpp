// Where a class token came from, for error texts: the first input file, in walk order,
// whose class tokens hold it. Only a failing build asks, so the inputs are read again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parser/parser_fs.hpp"

namespace quorvane {

// The file as the user names it (relative to the working directory when inside it), or none
// when no readable input file holds the token.
std::optional<std::string> first_file_with_token(const ParserFs& parser_fs, const std::vector<std::string>& inputs,
                                                 std::string_view token);

// " (class token 'TOKEN' in FILE)", or " (class token 'TOKEN')" without a file.
std::string token_origin_suffix(std::string_view token, const std::optional<std::string>& file);

}  // namespace quorvane
