// A generic JSON document (objects ordered by member name), read with the same strict
// reader as the configuration records. Used for external scroll and variable files.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json_error.hpp"

namespace quorvane {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  // Member name -> value, in byte order of the names; a repeated name keeps the later value.
  using Object = std::map<std::string, JsonValue>;
  struct Number {
    std::string text;  // the number as written in the document
    double value = 0;
  };

  JsonValue() = default;  // null
  explicit JsonValue(bool b) : data_(b) {}
  explicit JsonValue(Number n) : data_(std::move(n)) {}
  explicit JsonValue(std::string s) : data_(std::move(s)) {}
  explicit JsonValue(Array a) : data_(std::move(a)) {}
  explicit JsonValue(Object o) : data_(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(data_); }
  bool is_bool() const { return std::holds_alternative<bool>(data_); }
  bool is_number() const { return std::holds_alternative<Number>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }
  bool is_array() const { return std::holds_alternative<Array>(data_); }
  bool is_object() const { return std::holds_alternative<Object>(data_); }

  bool as_bool() const { return std::get<bool>(data_); }
  const Number& as_number() const { return std::get<Number>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }

  // The member of an object of that name, or null when absent or not an object.
  const JsonValue* find(std::string_view name) const;

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

// Reads any JSON document.
std::expected<JsonValue, JsonError> parse_json_value(std::string_view text);

}  // namespace quorvane
