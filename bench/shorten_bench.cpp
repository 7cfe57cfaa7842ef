// Shorten on one file with N distinct spells, in 4x steps: the rewrite is one pass over the
// text, so each step should take about 4x the one before (a quadratic cost shows as 16x).
// Usage: shorten_bench [largest N=160000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "commands/shorten.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
  const long largest = argc > 1 ? std::atol(argv[1]) : 160000;
  std::string name = (fs::temp_directory_path() / "quorvane-shorten-bench-XXXXXX").string();
  if (!::mkdtemp(name.data())) return 1;
  const fs::path dir = name;
  const fs::path previous_dir = fs::current_path();
  fs::current_path(dir);
  write(dir / "quorvane/config/quorvane.config.json",
        R"({"projects": [{"projectName": "p", "inputPaths": ["page.html"]}]})");
  double before = 0;
  std::printf("%10s %12s %8s\n", "tokens", "seconds", "ratio");
  for (long n = 2500; n <= largest; n *= 4) {
    std::string page = "<p class=\"";
    for (long i = 0; i < n; ++i) page += fmt::format("padding-top={}px ", i);
    page += "\"></p>\n";
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
      write(dir / "page.html", page);
      const auto start = Clock::now();
      if (!quorvane::shorten(dir)) return 1;
      best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("%10ld %12.4f %8s\n", n, best, before > 0 ? fmt::format("{:.2f}", best / before).c_str() : "");
    before = best;
  }
  fs::current_path(previous_dir);
  fs::remove_all(dir);
  return 0;
}
