/*
 * Pins how an area name becomes a media query around CSS: five names map to fixed minimum widths,
 * and other text becomes the query itself, with underscores turned into spaces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/css_generator/media_area.hpp"

namespace quorvane {
namespace {

TEST(MediaAreaTest, WrapsCssInTheAreaQuery) {
  struct Case {
    std::string area;
    std::string expected;
  };
  // Names must match exactly, so "SM" and "md " get no width. The two underscores of "__x" become
  // two spaces after the usual one.
  const std::vector<Case> cases = {
      {"sm", "@media (min-width: 640px){a{b:c;}}"},
      {"md", "@media (min-width: 768px){a{b:c;}}"},
      {"lg", "@media (min-width: 1024px){a{b:c;}}"},
      {"xl", "@media (min-width: 1280px){a{b:c;}}"},
      {"2xl", "@media (min-width: 1536px){a{b:c;}}"},
      {"SM", "@media SM{a{b:c;}}"},
      {"md ", "@media md {a{b:c;}}"},
      {"screen_and_(max-width:_600px)", "@media screen and (max-width: 600px){a{b:c;}}"},
      {"print", "@media print{a{b:c;}}"},
      {"__x", "@media   x{a{b:c;}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(wrap_in_media(c.area, "a{b:c;}"), c.expected);
  }
}

}  // namespace
}  // namespace quorvane
