// Fuzz target: the lines of a .browserslistrc text, the query they form, and the version
// texts a resolver could give for them ("name version" per line), condensed into targets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "infrastructure/css_optimizer/browser_resolver.hpp"
#include "infrastructure/css_optimizer/browser_targets.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (!is_valid_utf8(text)) return 0;  // the file is read as UTF-8

  const std::vector<std::string> lines = split_browserslist_lines(text);
  std::size_t feeds = 0;
  for (const char c : text) feeds += c == '\n';
  FUZZ_CHECK(lines.size() <= feeds + 1);
  for (const std::string& line : lines) FUZZ_CHECK(line.find('\n') == std::string::npos);

  const std::string query = combine_browser_queries(lines);
  FUZZ_CHECK(query.find('#') == std::string::npos);
  FUZZ_CHECK(query.find('\n') == std::string::npos);

  std::vector<ResolvedBrowser> browsers;
  for (const std::string& line : lines) {
    if (const auto packed = pack_browser_version(line)) FUZZ_CHECK(*packed <= 0xFFFFFFu);
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    browsers.push_back({line.substr(0, space), line.substr(space + 1)});
  }
  const BrowserTargets targets = condense_browser_targets(browsers);
  FUZZ_CHECK(targets.include == 0 && targets.exclude == 0);
  if (targets.browsers) {
    for (const auto& family : BROWSER_FAMILIES) {
      if (const auto& version = (*targets.browsers).*(family.field)) FUZZ_CHECK(*version <= 0xFFFFFFu);
    }
  }
  return 0;
}
