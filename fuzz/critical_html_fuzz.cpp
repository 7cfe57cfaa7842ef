// Fuzz target: an HTML file (raw bytes) that receives critical CSS: read as UTF-8, earlier
// injected blocks removed, the new block put before the last "</head>", written back.
// The file lives in a temporary directory made once per process.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/css_builder/critical_block_pattern.hpp"
#include "core/css_builder/css_builder_fs.hpp"
#include "platform/regex.hpp"
#include "fuzz_check.hpp"
#include "platform/unicode.hpp"

using namespace quorvane;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view CSS = ".a{color:red}";

struct Fixture {
  fs::path dir;
  Regex pattern = *Regex::compile(CRITICAL_CSS_PATTERN);

  Fixture() {
    std::string name = (fs::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
    dir = name;
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

std::string read_back(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html = fuzz::as_text(data, size);
  Fixture& f = fixture();
  const fs::path file = f.dir / "index.html";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
  }

  const std::vector<OutputCss> outputs{{"index.html", std::string(CSS)}};
  if (is_valid_utf8(html)) {
    // The linear block search finds what the pattern finds.
    FUZZ_CHECK(remove_critical_blocks(html) == f.pattern.replace_all(html, ""));
  }
  const auto injected = inject_critical_css(f.dir, outputs);
  const std::string result = read_back(file);
  if (!is_valid_utf8(html)) {
    // Text that is not UTF-8 is an error and the file stays as it was.
    FUZZ_CHECK(!injected.has_value());
    FUZZ_CHECK(result == html);
    return 0;
  }
  FUZZ_CHECK(injected.has_value());
  FUZZ_CHECK(is_valid_utf8(result));
  FUZZ_CHECK(result.find(critical_style_tag(CSS)) != std::string::npos);
  FUZZ_CHECK(result.size() <= html.size() + critical_style_tag(CSS).size());
  return 0;
}
