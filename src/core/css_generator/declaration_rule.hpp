// The text of a rule with one declaration, "selector{property:value;}", written as the
// generator writes its rules: no spaces, the declaration closed by a semicolon.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

inline std::string declaration_rule(std::string_view selector, std::string_view property, std::string_view value) {
  std::string rule;
  rule.reserve(selector.size() + property.size() + value.size() + 4);
  rule += selector;
  rule += '{';
  rule += property;
  rule += ':';
  rule += value;
  rule += ";}";
  return rule;
}

}  // namespace quorvane
