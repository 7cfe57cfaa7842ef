// The elapsed-time text of the success report: the largest unit of s, ms, µs and ns with a
// whole part of at least 1, two decimals rounded half up, the unit straight after.
#pragma once

#include <chrono>
#include <string>

namespace quorvane {

// 1.5 s gives "1.50s", 1.125 ms gives "1.13ms", 999.996 ms gives "1000.00ms", 42 ns
// gives "42.00ns". A negative duration counts as zero.
std::string format_elapsed(std::chrono::nanoseconds elapsed);

}  // namespace quorvane
