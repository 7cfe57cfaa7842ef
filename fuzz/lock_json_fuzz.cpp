// Fuzz target: the lock file reader, on raw file bytes.
#include <cstddef>
#include <cstdint>

#include "core/config/lock_file.hpp"
#include "fuzz_check.hpp"
#include "json_position.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto parsed = read_lock_json(text);
  if (!parsed) {
    fuzz::check_json_error(parsed.error(), text);
    return 0;
  }
  const bool utf8 = is_valid_utf8(text);
  for (const auto& path : parsed->paths) {
    FUZZ_CHECK(path.size() <= text.size());
    if (utf8) FUZZ_CHECK(is_valid_utf8(path));  // decoded text is UTF-8 whenever the file is
  }
  return 0;
}
