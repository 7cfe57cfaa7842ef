// Lazily built maps over PROPERTY_ABBREVIATIONS; function-local statics give the
// build-once-under-concurrency guarantee.
#include "core/spell/property_names.hpp"

namespace quorvane {

PropertyMap build_property_name_map() {
  PropertyMap map;
  for (const auto& row : PROPERTY_ABBREVIATIONS) {
    // The map stores views, not copies, so the table's text must outlive it. When rows share a
    // key, the later row wins.
    map.insert_or_assign(row.full_name, row.full_name);
    map.insert_or_assign(row.alias, row.full_name);
  }
  return map;
}

PropertyMap build_shorten_map() {
  PropertyMap map;
  map.reserve(PROPERTY_ABBREVIATIONS.size());
  // A full name listed in several rows keeps the alias of the last one.
  for (const auto& row : PROPERTY_ABBREVIATIONS) map.insert_or_assign(row.full_name, row.alias);
  return map;
}

const PropertyMap& property_name_map() {
  static const PropertyMap map = build_property_name_map();
  return map;
}

const PropertyMap& shorten_map() {
  static const PropertyMap map = build_shorten_map();
  return map;
}

// find_scroll_spells returns null on a hit here, so a property name or alias hides a scroll of the
// same name.
std::optional<std::string_view> lookup_property_name(std::string_view name) {
  const PropertyMap& map = property_name_map();
  if (map.empty()) return std::nullopt;
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace quorvane
