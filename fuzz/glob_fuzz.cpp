// Fuzz target: glob pattern compilation and file-name matching. The first line is the
// pattern, the other lines are names to match; every name also goes through glob_escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/glob.hpp"
#include "platform/text.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

namespace {

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!is_valid_utf8(text)) return 0;  // patterns come from the UTF-8 configuration text

  const std::size_t feed = text.find('\n');
  const std::string_view pattern = text.substr(0, feed);
  std::vector<std::string_view> names;
  if (feed != std::string_view::npos) names = split_text(text.substr(feed + 1), "\n");

  auto compiled = GlobPattern::compile(pattern);
  if (!compiled) {
    FUZZ_CHECK(compiled.error().position <= code_points(pattern));
    FUZZ_CHECK(!compiled.error().text().empty());
  } else {
    if (compiled->is_recursive()) FUZZ_CHECK(pattern.find("**") != std::string_view::npos);
    for (std::string_view name : names) {
      const bool matched = compiled->matches(name);
      if (compiled->literal()) FUZZ_CHECK(matched == (name == *compiled->literal()));
    }
  }

  // An escaped text is a pattern that matches exactly that text.
  names.push_back(pattern);
  for (std::string_view name : names) {
    auto escaped = GlobPattern::compile(glob_escape(name));
    FUZZ_CHECK(escaped.has_value());
    FUZZ_CHECK(escaped->matches(name));
    FUZZ_CHECK(!escaped->is_recursive());
  }
  return 0;
}
