// Extraction throughput: the five passes of collect_classes over a generated corpus of HTML and
// JSX files, beside the same passes run by the PCRE2 patterns, and over 10 MB pathological inputs.
// Usage: extraction_bench [files=200] [kilobytes per file=64]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "corpus_generator.hpp"
#include "core/parser/class_scanner.hpp"
#include "core/parser/extraction_patterns.hpp"
#include "core/parser/parser_base.hpp"
#include "core/parser/parser_fs.hpp"
#include "platform/files.hpp"

namespace {

using namespace quorvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Writes a seeded corpus to a temporary folder, loads it into memory and describes its make-up,
// then times several ways of extracting classes from the same texts. In-memory measurements come
// first, followed by the walk that reads the files again, so the folder has to stay until that is
// done. Large synthetic inputs come last. Timings go through best_seconds, and byte counts turn
// them into rates. The timed work adds its result sizes to sink, which also decides the exit
// status.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best time of several runs of fn, running for at least min_seconds in all.
double best_seconds(const std::function<void()>& fn, double min_seconds = 1.0, int min_runs = 3) {
  // Larger than any real timing, so the first run always replaces it.
  double best = 1e300;
  double total = 0;
  // Both limits must be met. With the defaults, runs of 0.3 s stop after the fourth, at 1.2 s,
  // while runs of 5 s still happen three times.
  for (int run = 0; run < min_runs || total < min_seconds; ++run) {
    const auto start = Clock::now();
    fn();
    const double t = seconds_since(start);
    best = std::min(best, t);
    total += t;
  }
  return best;
}

// Megabytes are decimal here, whereas the file size argument counts units of 1024 bytes: a 64 KB
// text is 0.0655 MB.
double mb_per_second(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

std::size_t sink = 0;  // keeps the results alive

// The accumulators are built and destroyed inside the timed call, so their allocations are part of
// the figure.
void scan_fast(const Parser& parser, const std::string& text) {
  std::vector<std::string> tokens;
  std::unordered_set<std::string> seen;
  collect_classes(parser, text, tokens, seen);
  sink += tokens.size();
}

void scan_fresh(const Parser& parser, const std::string& text) {
  sink += collect_classes_of_text(parser, text).size();
}

void scan_with_patterns(const std::string& text) {
  std::vector<std::string> tokens;
  std::unordered_set<std::string> seen;
  if (!collect_classes_with_patterns(text, tokens, seen)) std::abort();  // no partial result is timed
  sink += tokens.size();
}

// Appends whole units only, so the result may run past bytes by less than one unit: the 11 bytes
// of "className={" repeated to 10,000,000 give 10,000,001. The unit must not be empty, or the loop
// would not end.
std::string repeat(std::string_view unit, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + unit.size());
  while (out.size() < bytes) out += unit;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Both numbers need to be 1 or more: the modulo over texts further down needs a file, and
  // write_files draws from a range as wide as the file size.
  const std::size_t file_count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const std::size_t file_kb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;

  // mkdtemp overwrites the six X characters in place, so the template must be a writable string,
  // and afterwards it holds the real folder name.
  std::string pattern = (fs::temp_directory_path() / "quorvane-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  // A fixed seed keeps the corpus the same from run to run, so that figures can be compared.
  bench::CorpusGenerator generator(42);
  const std::vector<fs::path> paths = generator.write_files(dir / "src", file_count, file_kb * 1024);

  std::vector<std::string> texts;
  std::size_t bytes = 0;
  // Loading everything up front keeps disk reads out of the in-memory timings.
  for (const fs::path& path : paths) {
    auto text = read_file_utf8(path);
    if (!text) {
      std::fprintf(stderr, "%s\n", EngineError(text.error()).message().c_str());
      return 1;
    }
    // The size has to be added before the next statement moves the text away.
    bytes += text->size();
    texts.push_back(std::move(*text));
  }
  const Parser parser = Parser::create();

  std::size_t distinct = 0;
  {
    // One pair of accumulators serves all texts, so a token that recurs in several files counts
    // once.
    std::vector<std::string> tokens;
    std::unordered_set<std::string> seen;
    for (const std::string& text : texts) collect_classes(parser, text, tokens, seen);
    distinct = tokens.size();
  }
  std::size_t value_bytes = 0;
  std::size_t pieces = 0;
  // An untimed pass that gathers the figures for the corpus line.
  for (const std::string& text : texts) {
    ClassMatches matches;
    scan_class_matches(text, matches);
    for (const auto* list : {&matches.class_name_quoted, &matches.class_quoted, &matches.templates,
                             &matches.class_name_braced, &matches.class_braced}) {
      for (const ClassMatch& m : *list) {
        value_bytes += m.capture.size();
        // The list's address tells which kind a match is: an entry of templates counts as one
        // piece, while the others are split and their parts counted.
        pieces += list == &matches.templates ? 1 : split_class_list(m.capture).size();
      }
    }
  }
  std::printf("corpus: %zu files, %.1f MB, %zu distinct tokens, %.0f%% of the bytes in class values, "
              "one token occurrence per %.0f bytes\n",
              texts.size(), static_cast<double>(bytes) / 1e6, distinct,
              100.0 * static_cast<double>(value_bytes) / static_cast<double>(bytes),
              static_cast<double>(bytes) / static_cast<double>(pieces));

  // The machine may be shared: the best of many runs is the figure least disturbed by others.
  const double scan_only = best_seconds([&] {
    for (const std::string& text : texts) {
      ClassMatches matches;
      scan_class_matches(text, matches);
      sink += matches.class_quoted.size();
    }
  }, 2.0);
  std::printf("scan_class_matches alone (the five matchers): %8.0f MB/s\n", mb_per_second(bytes, scan_only));

  const double fresh = best_seconds([&] {
    for (const std::string& text : texts) scan_fresh(parser, text);
  }, 2.0);
  std::printf("collect_classes_of_text (the per-file walk):  %8.0f MB/s\n", mb_per_second(bytes, fresh));

  const double fast = best_seconds([&] {
    for (const std::string& text : texts) scan_fast(parser, text);
  });
  std::printf("collect_classes, fresh accumulators per file: %8.0f MB/s\n", mb_per_second(bytes, fast));

  // The accumulators live across files but start empty in each run; otherwise later runs would
  // find every token already seen.
  const double shared = best_seconds([&] {
    std::vector<std::string> tokens;
    std::unordered_set<std::string> seen;
    for (const std::string& text : texts) collect_classes(parser, text, tokens, seen);
    sink += tokens.size();
  });
  std::printf("collect_classes, one pair of accumulators:    %8.0f MB/s\n", mb_per_second(bytes, shared));

  // The minimum is lowered to a single run and half a second, which keeps a slow pass from
  // dominating the benchmark.
  const double patterns = best_seconds([&] {
    for (const std::string& text : texts) scan_with_patterns(text);
  }, 0.5, 1);
  // Both times cover the same bytes, so their quotient is the speed ratio: 2 s against 0.1 s
  // prints 20.0x.
  std::printf("five passes with the PCRE2 patterns:          %8.0f MB/s  (collect_classes %.1fx faster)\n",
              mb_per_second(bytes, patterns), patterns / fast);

  // Rooted at the temporary folder, so "src" names the corpus written above, which must still be
  // on disk.
  const ParserFs parser_fs{dir, Parser::create()};
  const double walk = best_seconds([&] {
    auto items = collect_classes_per_file(parser_fs, {"src"}, dir / "out");
    if (items) sink += items->size();
  });
  std::printf("collect_classes_per_file (reads included):    %8.0f MB/s\n", mb_per_second(bytes, walk));

  // Ten megabytes of ordinary markup, and of inputs on which the patterns backtrack.
  constexpr std::size_t TEN_MB = 10 * 1000 * 1000;
  std::string ordinary;
  // Cycles through the texts until there is enough, then the resize cuts to exactly ten million
  // bytes, wherever in the markup that falls.
  for (std::size_t i = 0; ordinary.size() < TEN_MB; ++i) ordinary += texts[i % texts.size()];
  ordinary.resize(TEN_MB);
  struct Input {
    const char* name;
    std::string text;
  };
  // The pattern loop below picks entries by index, so the first five must keep their places.
  const std::vector<Input> inputs = {
      {"ordinary markup", ordinary},
      {"q! without ;", repeat("q!", TEN_MB)},
      {"className={ without }", repeat("className={", TEN_MB)},
      {"class={ without }", repeat("class={", TEN_MB)},
      {"className={a{b}  never closed", repeat("className={a{b} ", TEN_MB)},
      {"className={a{b}  closed only at the end", repeat("className={a{b} ", TEN_MB) + "}"},
      {"className=\" without \"", "className=\"" + repeat("className=", TEN_MB)},
      {"one class=' value of 10 MB", "class='" + repeat("c=red ", TEN_MB) + "'"},
  };
  std::printf("10 MB inputs, scanners:\n");
  for (const Input& input : inputs) {
    const double t = best_seconds([&] { scan_fresh(parser, input.text); }, 0.3, 1);
    std::printf("  %-44s %8.0f MB/s  (%.3f s)\n", input.name, mb_per_second(input.text.size(), t), t);
  }

  // The patterns themselves on the same inputs, cut short: doubling the size shows the growth.
  std::printf("PCRE2 patterns on the pathological inputs (time for 32 KB, then 64 KB):\n");
  // Entry 0 is the baseline for the four after it. Entry 5 is left out with reason: cut short, it
  // loses its final brace and equals entry 4.
  for (std::size_t i : {0, 1, 2, 3, 4}) {
    double times[2];
    for (int k = 0; k < 2; ++k) {
      // The shift doubles the prefix: 32768 bytes for k = 0, 65536 for k = 1.
      const std::string text = inputs[i].text.substr(0, (32u << k) * 1024);
      times[k] = best_seconds([&] { scan_with_patterns(text); }, 0.1, 1);
    }
    // A ratio near 2 means linear cost, near 4 quadratic.
    std::printf("  %-44s %.4f s, %.4f s (x%.1f)\n", inputs[i].name, times[0], times[1], times[1] / times[0]);
  }

  fs::remove_all(dir);
  // Reading sink here makes the accumulated results observable, and a run that found nothing at
  // all exits with 1.
  return sink == 0 ? 1 : 0;
}
