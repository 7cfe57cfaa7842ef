/*
 * Runs one table of nanosecond counts through format_elapsed and compares the complete text,
 * covering the choice of unit, the rounding, and counts of zero or below.
 */
#include <gtest/gtest.h>

#include "driver/elapsed_format.hpp"

namespace quorvane {
namespace {

using std::chrono::nanoseconds;

TEST(ElapsedFormatTest, LargestUnitTwoDecimalsRoundedHalfUp) {
  struct Case {
    long long ns;
    std::string text;
  };
  // The 2'005'000'000 row must give 2.01s although the double nearest to 2.005 lies just below it,
  // so rounding has to work on the integer count.
  const std::vector<Case> cases = {
      {1'000'000'000, "1.00s"},
      {1'500'000'000, "1.50s"},
      {250'000'000, "250.00ms"},
      {42'000, "42.00\u00b5s"},
      {1'125'000, "1.13ms"},        // half up on the exact count
      {1'124'999, "1.12ms"},
      {1'135'000, "1.14ms"},
      {999'996'000, "1000.00ms"},   // the unit is chosen before rounding
      {999'995'000, "1000.00ms"},
      {999'994'999, "999.99ms"},
      {999'995, "1000.00\u00b5s"},
      {1'005, "1.01\u00b5s"},
      {1'004, "1.00\u00b5s"},
      {999, "999.00ns"},
      {42, "42.00ns"},
      {0, "0.00ns"},
      {-5, "0.00ns"},
      {61'234'567'890, "61.23s"},
      {2'005'000'000, "2.01s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ns);
    EXPECT_EQ(format_elapsed(nanoseconds(c.ns)), c.text);
  }
}

}  // namespace
}  // namespace quorvane
