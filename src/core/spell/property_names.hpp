// Lookups over the property table: any full name or alias to its full name, and any
// full name to its alias. Both maps are built once per process on first use.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/spell/property_abbreviations.hpp"

namespace quorvane {

using PropertyMap = std::unordered_map<std::string_view, std::string_view>;

// Full name or alias -> full name (900 keys).
PropertyMap build_property_name_map();
// Full name -> alias (461 keys, reserved up front).
PropertyMap build_shorten_map();

const PropertyMap& property_name_map();
// The process-wide SHORTEN_MAP, built on first access.
const PropertyMap& shorten_map();

// The full property name for a full name or alias, compared byte for byte.
std::optional<std::string_view> lookup_property_name(std::string_view name);

}  // namespace quorvane
