// Media-query wrapping of rule texts for screen areas.
// No spacing is added around the braces; the optimiser normalises the result.
#include "core/css_generator/media_area.hpp"

#include "platform/text.hpp"

namespace quorvane {

std::string wrap_in_media(std::string_view area, std::string_view css) {
  std::string out;
  for (const ScreenSize& size : SCREEN_SIZES) {
    if (size.name != area) continue;
    out.reserve(css.size() + size.min_width.size() + 22);
    out += "@media (min-width: ";
    out += size.min_width;
    out += "){";
    out += css;
    out += '}';
    return out;
  }
  const std::string query = replace_all_text(area, "_", " ");
  out.reserve(css.size() + query.size() + 9);
  out += "@media ";
  out += query;
  out += '{';
  out += css;
  out += '}';
  return out;
}

}  // namespace quorvane
