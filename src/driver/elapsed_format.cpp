// Integer formatting of durations: rounding works on the exact nanosecond count, which a
// floating-point format would misround (1.125 ms is not exact in binary).
#include "driver/elapsed_format.hpp"

#include <cstdint>

#include <fmt/format.h>

namespace quorvane {

std::string format_elapsed(std::chrono::nanoseconds elapsed) {
  const std::uint64_t ns = elapsed.count() > 0 ? static_cast<std::uint64_t>(elapsed.count()) : 0;

  // Nanoseconds per unit, chosen before rounding.
  std::uint64_t unit = 1;
  const char* suffix = "ns";
  if (ns >= 1'000'000'000) {
    unit = 1'000'000'000;
    suffix = "s";
  } else if (ns >= 1'000'000) {
    unit = 1'000'000;
    suffix = "ms";
  } else if (ns >= 1'000) {
    unit = 1'000;
    suffix = "\u00b5s";
  }

  // Hundredths of the unit, half up; nanoseconds are whole already.
  std::uint64_t hundredths = ns * 100;
  if (unit > 1) {
    const std::uint64_t step = unit / 100;
    hundredths = ns / step + (ns % step * 2 >= step ? 1 : 0);
  }
  return fmt::format("{}.{:02}{}", hundredths / 100, hundredths % 100, suffix);
}

}  // namespace quorvane
