// Generic JSON documents: member lookup and whole-document reading through the
// same strict reader as the configuration records.
#include "platform/json/json_value.hpp"

#include "platform/json/json_reader.hpp"

namespace quorvane {

const JsonValue* JsonValue::find(std::string_view name) const {
  const auto* object = std::get_if<Object>(&data_);
  if (object == nullptr) return nullptr;
  const auto it = object->find(std::string(name));
  return it == object->end() ? nullptr : &it->second;
}

std::expected<JsonValue, JsonError> parse_json_value(std::string_view text) {
  JsonReader reader(text);
  auto value = reader.read_value();
  if (!value) return value;
  if (auto status = reader.finish(); !status) return std::unexpected(std::move(status.error()));
  return value;
}

}  // namespace quorvane
