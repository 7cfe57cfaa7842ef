// The process environment, read and written under one process-wide lock so that the
// engine's own reads never race with its writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The variable's value, or nothing when it is not set.
std::optional<std::string> get_environment_variable(std::string_view name);

// Sets the variable for the whole process, replacing any earlier value.
// False when the name is not usable (empty, contains "=" or NUL) or memory ran out.
bool set_environment_variable(std::string_view name, std::string_view value);

}  // namespace quorvane
