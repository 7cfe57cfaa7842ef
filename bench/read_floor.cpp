// The read floor of a build: every regular file under a directory read whole, on the engine's
// thread pool and on one thread, best of several runs. Also the cost of listing the tree.
// Usage: read_floor DIR [threads=cores, at most 16]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/thread_pool.hpp"

namespace {

using namespace quorvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads every file with `threads` threads (1: the calling thread only); the bytes read.
std::size_t read_all(const std::vector<fs::path>& files, std::size_t threads) {
  std::atomic<std::size_t> bytes{0};
  if (threads <= 1) {
    for (const fs::path& file : files) {
      if (auto text = read_file_bytes(file)) bytes += text->size();
    }
    return bytes;
  }
  std::atomic<std::size_t> next{0};
  {
    ThreadPool pool(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      pool.submit([&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
          if (auto text = read_file_bytes(files[i])) bytes += text->size();
        }
      });
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_floor DIR [threads]\n");
    return 2;
  }
  const std::size_t threads = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : std::min<std::size_t>(available_cpu_count(), 16);
  std::vector<fs::path> files;
  double list_ms = 1e300;
  for (int run = 0; run < 3; ++run) {
    files.clear();
    const auto start = Clock::now();
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    list_ms = std::min(list_ms, ms_since(start));
  }
  std::sort(files.begin(), files.end());
  double pooled = 1e300;
  double single = 1e300;
  std::size_t bytes = 0;
  for (int run = 0; run < 5; ++run) {
    auto start = Clock::now();
    bytes = read_all(files, threads);
    pooled = std::min(pooled, ms_since(start));
    start = Clock::now();
    read_all(files, 1);
    single = std::min(single, ms_since(start));
  }
  std::printf("files %zu bytes %zu list_ms %.1f read_ms_%zu_threads %.1f read_ms_1_thread %.1f\n", files.size(), bytes,
              list_ms, threads, pooled, single);
  return 0;
}
