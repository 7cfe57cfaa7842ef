// A finished output of a build (`OutputCss`): a path and the text to write there or inject.
// Its own header so that the CSS builder that makes it and the lock file that lists it share it.
#pragma once

#include <string>

namespace quorvane {

struct OutputCss {
  std::string path;
  std::string css;
  bool operator==(const OutputCss&) const = default;
};

}  // namespace quorvane
