// Fuzz target: the generic JSON reader (external scroll and variable files), on raw file
// bytes; a document read is walked through its accessors.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "json_position.hpp"
#include "platform/json/json_value.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

// Decoded strings and member names are UTF-8 whenever the document is.
std::size_t walk(const JsonValue& value, std::size_t depth, bool utf8) {
  FUZZ_CHECK(depth <= 200);
  std::size_t nodes = 1;
  if (value.is_array()) {
    for (const auto& element : value.as_array()) nodes += walk(element, depth + 1, utf8);
  } else if (value.is_object()) {
    for (const auto& [name, member] : value.as_object()) {
      FUZZ_CHECK(value.find(name) == &member);
      if (utf8) FUZZ_CHECK(is_valid_utf8(name));
      nodes += walk(member, depth + 1, utf8);
    }
  } else if (value.is_number()) {
    FUZZ_CHECK(!value.as_number().text.empty());
  } else if (value.is_string()) {
    if (utf8) FUZZ_CHECK(is_valid_utf8(value.as_string()));
  } else if (value.is_bool()) {
    (void)value.as_bool();
  } else {
    FUZZ_CHECK(value.is_null());
    FUZZ_CHECK(value.find("a") == nullptr);
  }
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto parsed = parse_json_value(text);
  if (!parsed) {
    fuzz::check_json_error(parsed.error(), text);
    return 0;
  }
  walk(*parsed, 0, is_valid_utf8(text));
  return 0;
}
