// A small stand-in for libFuzzer's driver, built with g++: runs one fuzz target over its seed
// corpus, then over a seeded, deterministic stream of mutations of it, and reports any failure.
//
//   <target>_fuzz PATH... [--runs N] [--seconds S] [--seed N] [--max-len N] [--timeout S]
//                         [--artifact FILE] [--slowest FILE]
//
// Each PATH is a corpus directory (every regular file in it, in name order) or one input file.
// Without --runs and --seconds only the given inputs run, which reproduces a saved failure.
// A failure (sanitizer report, crash, abort, uncaught exception, an input running past the
// timeout) prints the seed, the mutation number and the input, escaped and in hex, and exits
// non-zero; --artifact also writes the input to a file. --slowest writes the input that took
// longest, to look for inputs that are slow without hanging.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Feeds inputs one at a time to the target function and turns any way it can die into a printed
// report. main parses the options, installs the handlers and passes each input to run_one, which
// publishes it in g_current before calling the target. Signal handlers and the sanitizer callback
// receive no input of their own, so report_failure reads everything from that shared record.
// Inputs that ran without failing become the corpus of Mutator, whose choices all come from one
// Rng, so the mutation stream depends only on the seed, the length limit and the corpus in its
// order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Present when the program runs under a sanitizer: called after the sanitizer's report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

// UndefinedBehaviorSanitizer keeps a death callback of its own; aborting instead of exiting
// lets the SIGABRT handler below report the input. Read by the sanitizer runtime, if any.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }

namespace {

// ---- Failure reporting (async-signal-safe: write(2) and fixed buffers only) ----

struct Current {
  // The pointers here are borrowed, and a handler may read them at any moment, so what they point
  // at must outlive the run of the input.
  const char* program = "";
  std::uint64_t seed = 0;
  // -1 while the given inputs run; the mutation number after that.
  long long mutation = -1;
  const char* input_name = "";
  // Points at the caller's string, not at the copy the target receives.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  const char* artifact = nullptr;
  unsigned timeout_seconds = 0;
};

Current g_current;
// Makes the first report the only one: a sanitizer death callback can be followed by the SIGABRT
// handler for the same failure. The type is one a handler can read and write whole.
volatile sig_atomic_t g_reported = 0;

// write(2) may take only part of the text, so the loop goes on from where it stopped. On an error
// or a zero result the rest is dropped, since a failing report has nowhere to complain.
void put(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

void put(const char* text) { put(text, std::strlen(text)); }

// Digits come out lowest first and are then reversed: 305 is stored as 5, 0, 3 and printed as 305.
// The do-while makes 0 print one digit, and 24 places exceed the 20 digits of the largest 64-bit
// value.
void put_number(unsigned long long value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  char out[24];
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  put(out, n);
}

// The input as a C string literal, in chunks so that no allocation is needed.
void put_escaped(const std::uint8_t* data, std::size_t size) {
  static const char hex[] = "0123456789abcdef";
  char chunk[256];
  std::size_t used = 0;
  const auto flush = [&] {
    put(chunk, used);
    used = 0;
  };
  chunk[used++] = '"';
  for (std::size_t i = 0; i < size; ++i) {
    // The longest form of one byte is four characters (0x1B becomes \x1b), so with four places
    // free no branch below needs its own bound check.
    if (used + 4 > sizeof chunk) flush();
    const std::uint8_t c = data[i];
    if (c == '"' || c == '\\') {
      chunk[used++] = '\\';
      chunk[used++] = static_cast<char>(c);
    } else if (c == '\n') {
      chunk[used++] = '\\';
      chunk[used++] = 'n';
    } else if (c >= 0x20 && c < 0x7F) {
      chunk[used++] = static_cast<char>(c);
    } else {
      chunk[used++] = '\\';
      chunk[used++] = 'x';
      chunk[used++] = hex[c >> 4];
      chunk[used++] = hex[c & 0xF];
    }
  }
  // The loop can leave the chunk exactly full, and the closing quote still needs one place.
  if (used + 1 > sizeof chunk) flush();
  chunk[used++] = '"';
  flush();
}

void put_hex(const std::uint8_t* data, std::size_t size) {
  static const char hex[] = "0123456789abcdef";
  char chunk[256];
  std::size_t used = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Each byte takes two characters, so a full chunk holds 128 bytes and no byte is split between
    // two chunks.
    if (used + 2 > sizeof chunk) {
      put(chunk, used);
      used = 0;
    }
    chunk[used++] = hex[data[i] >> 4];
    chunk[used++] = hex[data[i] & 0xF];
  }
  put(chunk, used);
}

// Runs inside signal handlers, so it must not allocate, lock or use stdio. It only reports: ending
// the process is left to the caller.
void report_failure(const char* reason) {
  if (g_reported) return;
  g_reported = 1;
  const Current& c = g_current;
  put("\n==fuzz== FAILURE: ");
  put(reason);
  put("\n==fuzz== target ");
  put(c.program);
  if (c.mutation < 0) {
    put(", input file ");
    put(c.input_name);
  } else {
    put(", seed ");
    put_number(c.seed);
    put(", mutation ");
    put_number(static_cast<unsigned long long>(c.mutation));
    put(" (reproduce with the same paths and --seed ");
    put_number(c.seed);
    put(" --runs ");
    // Mutation numbers start at 0, so reaching number 41 again takes --runs 42.
    put_number(static_cast<unsigned long long>(c.mutation) + 1);
    put(")");
  }
  put("\n==fuzz== input (");
  put_number(c.size);
  put(" bytes): ");
  put_escaped(c.data, c.size);
  put("\n==fuzz== hex: ");
  put_hex(c.data, c.size);
  put("\n");
  // The file comes after the printed report, so the input is already on stderr if the file can't
  // be opened. As in put, partial writes are continued.
  if (c.artifact != nullptr) {
    const int fd = ::open(c.artifact, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      std::size_t done = 0;
      while (done < c.size) {
        const ssize_t written = ::write(fd, c.data + done, c.size - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
      }
      ::close(fd);
      put("==fuzz== input written to ");
      put(c.artifact);
      put("\n");
    }
  }
}

void on_sanitizer_death() { report_failure("sanitizer error (report above)"); }

// After the report the default action is restored and the signal raised again, so the process ends
// by the original signal and its parent sees that as the status. The signal is blocked while its
// handler runs, so the raised one takes effect when the handler returns.
void on_fatal_signal(int signal_number) {
  switch (signal_number) {
    case SIGABRT: report_failure("abort (see the message above)"); break;
    case SIGSEGV: report_failure("segmentation fault"); break;
    case SIGBUS: report_failure("bus error"); break;
    case SIGFPE: report_failure("floating-point exception"); break;
    case SIGILL: report_failure("illegal instruction"); break;
    default: report_failure("fatal signal"); break;
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Leaves through _exit, which runs no destructors or exit handlers; the interrupted target may
// hold locks or half-changed data that these would touch.
void on_alarm(int) {
  report_failure("timeout: one input ran longer than the per-input limit");
  ::_exit(70);
}

void install_handlers() {
  // The weak symbol is null when no sanitizer runtime is linked in, so its address tells which
  // kind of build this is.
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(on_sanitizer_death);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  // Sanitizers handle memory faults themselves and call the death callback; an abort (a
  // failed assertion, std::terminate) is not theirs, so it is always caught here.
  ::sigaction(SIGABRT, &action, nullptr);
  // Without a sanitizer nothing else would report memory and arithmetic faults, so they go to the
  // same handler as an abort.
  if (__sanitizer_set_death_callback == nullptr) {
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal_number, &action, nullptr);
  }
  struct sigaction alarm_action {};
  alarm_action.sa_handler = on_alarm;
  sigemptyset(&alarm_action.sa_mask);
  ::sigaction(SIGALRM, &alarm_action, nullptr);
}

// ---- Running one input ----

double g_slowest_ms = 0;
// Kept as a copy, because the input that set the record is gone by the time main writes it out.
std::string g_slowest_input;

// Publishes the input, then starts the timer, then calls the target; a failure before the first
// step would be reported with the previous input. The time limit is in whole seconds, and 0 turns
// it off.
void run_one(const std::string& input) {
  g_current.data = reinterpret_cast<const std::uint8_t*>(input.data());
  g_current.size = input.size();
  // A copy of exactly the input's size, so that a read past its end is caught by ASan.
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  const auto start = std::chrono::steady_clock::now();
  if (g_current.timeout_seconds > 0) ::alarm(g_current.timeout_seconds);
  try {
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
  } catch (const std::exception& e) {
    // The report comes first because it names the input; the exception's text follows through
    // stdio, which is allowed here since this is not a signal handler. _Exit then ends the run
    // without destructors.
    report_failure("uncaught exception");
    std::fprintf(stderr, "==fuzz== exception: %s\n", e.what());
    std::_Exit(71);
  } catch (...) {
    report_failure("uncaught exception of unknown type");
    std::_Exit(71);
  }
  // Cancels the pending alarm, so that time spent between inputs is not charged to one.
  if (g_current.timeout_seconds > 0) ::alarm(0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The strict comparison keeps the first of two equally slow inputs.
  if (ms > g_slowest_ms) {
    g_slowest_ms = ms;
    g_slowest_input = input;
  }
}

// ---- Deterministic mutations ----

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // splitmix64
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. For n = 0 it returns 0 without a division and without advancing the state.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  // True for draws 0 to p - 1 out of 100, so percent(30) holds for 0 to 29.
  bool percent(unsigned p) { return below(100) < p; }
  template <class Container>
  const auto& pick(const Container& items) {
    // The container must not be empty: below(0) is 0, and items[0] would not exist. Callers that
    // pick from the corpus check this first.
    return items[below(std::size(items))];
  }

 private:
  std::uint64_t state_;
};

// Tokens of the engine's input languages: JSON, spells and templates, class attributes,
// colour functions, fluid sizes, glob patterns, browser lists and animation CSS.
constexpr std::string_view TOKENS[] = {
    "\"", "'", "`", "{", "}", "[", "]", "(", ")", ":", ",", ";", "=", "__", "_", "--", "-", "$", "$$", "q!",
    "q!c=red;", "mfs(", "mrs(", "mfs(1px_2px)", "mrs(16px_32px)", "\\", "\\u", "\\u0000", "\\ud800", "\\udc00",
    "\\ud83d\\ude00", "\\uDFFF", "\\\"", "\\\\", "\\/", "\\n", "\n", "\r\n", "\r", "\t", " ", "  ", "/", "*", "**",
    "**/", "?", "[!", "[]]", "[a-z]", "[!]", "#", "%", "!", ".", "..", "+", "@media", "(min-width:", "and", "or",
    "not", "className=", "class=", "className={", "class=\"", "className=\"", "class='", "class=`", "${", "}}",
    "{{", "true", "false", "null", "\"projects\"", "\"projectName\"", "\"inputPaths\"", "\"outputDirPath\"",
    "\"singleOutputFileName\"", "\"scrolls\"", "\"extends\"", "\"variables\"", "\"shared\"", "\"critical\"",
    "\"styles\"", "\"cssCustomProperties\"", "\"element\"", "\"dataParam\"", "\"dataValue\"", "\"cssVariables\"",
    "\"outputPath\"", "\"fileToInlinePaths\"", "\"paths\"", "\"lock\"", "\"name\"", "\"spells\"", "\"$schema\"",
    "q-darken(", "q-lighten(", "q-mix(", "q-opacify(", "q-fade-in(", "q-transparentize(", "q-fade-out(",
    "q-saturate(", "q-desaturate(", "q-grayscale(", "q-complement(", "q-invert(", "q-adjust-hue(",
    "q-adjust-color(", "q-change-color(", "q-scale-color(", "q-rgba(", "rgb(", "rgba(", "hsl(", "hsla(", "hwb(", "#fff", "#0000", "#abcdef12", "deg",
    "turn", "rad", "px", "rem", "em", "vw", "vh", "sm__", "md__", "lg__", "xl__", "2xl__", "hover:", "focus:",
    "{&>p}", "{>li}", "c=", "bg=", "anim=", "q-anim=", "q-anim=fade-in", "animation=", "--x=", ".QUORVANE_CSS_ANIMATION",
    "@keyframes", "from", "to", "defaults", "chrome", "and_chr", "ios_saf", "op_mini", "safari", "TP", "all",
    "last 2 versions", "> 1%", "# comment", "btn", "loop", "card", "self", "ping", "pong",
};

// Many entries sit on both sides of a limit, such as 255 and 256 or 2147483647 and 2147483648;
// others are malformed or incomplete, such as "1e+".
constexpr std::string_view NUMBERS[] = {
    "0", "-0", "1", "-1", "7", "255", "256", "-256", "1000", "65535", "65536", "2147483647", "-2147483648",
    "2147483648", "4294967295", "4294967296", "9223372036854775807", "-9223372036854775808",
    "9223372036854775808", "18446744073709551615", "18446744073709551616", "99999999999999999999999999",
    "1e308", "1e309", "-1e400", "1e-400", "1e-320", "0.000001", "1.5", "1.", ".5", "-.5", "00", "+1", "0x10",
    "NaN", "nan", "inf", "-inf", "infinity", "1e", "1e+", "1E-", "-", "3.4028236e38", "1.17549435e-38",
};

constexpr std::string_view INVALID_UTF8[] = {
    "\x80", "\xbf", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80",
    "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe", "\xff", "\xe2\x82", "\xf0\x9f\x98", "\xc3", "\xc3\x28",
};

// The zero byte needs an explicit length: a view built from the plain literal would stop at that
// byte and be empty.
constexpr std::string_view UNICODE_TEXT[] = {
    "\xc3\xa9", "\xc2\xa0", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe3\x80\x80", "\xe1\x9a\x80",
    "\xe2\x80\x8b", "\xef\xbb\xbf", "\xef\xbf\xbd", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", std::string_view("\0", 1),
    "\x7f", "\x1b",
};

struct Nesting {
  std::string_view open;
  std::string_view close;
};

// The opening text may hold more than a bracket. Two levels of the {"a": entry give {"a":{"a":}},
// whose innermost value is missing unless a token is placed there.
constexpr Nesting NESTINGS[] = {
    {"[", "]"},   {"{", "}"},    {"(", ")"},       {"{\"a\":", "}"}, {"[\"\",", "]"}, {"q!", ";"},
    {"q!a--", ";"}, {"mfs(", ")"}, {"q-mix(", ",red)"}, {"{&>", "}"},   {"class={", "}"}, {"\"", "\""},
};

// Holds the corpus by reference, so the vector must outlive the mutator and stay unchanged.
// Adding, removing or reordering a random draw changes the inputs that follow for a given seed,
// and saved mutation numbers then no longer lead to the same input.
class Mutator {
 public:
  Mutator(std::uint64_t seed, std::size_t max_len, const std::vector<std::string>& corpus)
      : rng_(seed), max_len_(max_len), corpus_(corpus) {}

  std::string next() {
    std::string data;
    // Building on earlier results lets changes pile up over many rounds. With no corpus and
    // nothing recent the start is an empty string.
    if (!recent_.empty() && rng_.percent(30)) {
      data = recent_[rng_.below(recent_.size())];
    } else if (!corpus_.empty()) {
      data = rng_.pick(corpus_);
    }
    // Four times in five this gives 1 to 3 steps, otherwise 1 to 12.
    const std::size_t count = 1 + rng_.below(rng_.percent(80) ? 3 : 12);
    for (std::size_t i = 0; i < count; ++i) mutate(data);
    // The steps themselves don't grow the data past the limit, but a corpus file may already be
    // longer than it.
    if (data.size() > max_len_) data.resize(max_len_);
    // The pool fills to 64 entries; after that each result replaces a random one, so old and new
    // results stay mixed.
    if (recent_.size() < kRecent) {
      recent_.push_back(data);
    } else {
      recent_[rng_.below(kRecent)] = data;
    }
    return data;
  }

 private:
  static constexpr std::size_t kRecent = 64;

  // The + 1 includes the end of the data, so text can be appended, and makes 0 the answer for
  // empty data.
  std::size_t position(const std::string& data) { return rng_.below(data.size() + 1); }

  void insert(std::string& data, std::string_view text) {
    // Text that doesn't fit is dropped whole, not cut: at a limit of 4096, 10 bytes added to 4090
    // leave the data as it was. Such a step simply has no effect.
    if (data.size() + text.size() > max_len_) return;
    data.insert(position(data), text);
  }

  // Returns a view into its argument of 1 to 32 bytes that stays within the end: from offset 10 of
  // 12 bytes the length is 1 or 2. Empty data gives an empty view.
  std::string_view chunk_of(const std::string& data) {
    if (data.empty()) return {};
    const std::size_t from = rng_.below(data.size());
    const std::size_t length = 1 + rng_.below(std::min<std::size_t>(data.size() - from, 32));
    return std::string_view(data).substr(from, length);
  }

  void mutate(std::string& data) {
    // The bound must equal the number of case labels, or a new case is never chosen. Tokens own
    // two labels and so come up twice as often as a step with one.
    switch (rng_.below(17)) {
      case 0:  // flip one bit
        if (!data.empty()) data[rng_.below(data.size())] ^= static_cast<char>(1u << rng_.below(8));
        break;
      case 1:  // set a byte
        if (!data.empty()) data[rng_.below(data.size())] = static_cast<char>(rng_.next());
        break;
      case 2: {  // insert a byte, mostly printable
        // 0x20 plus 0 to 0x5E covers the printable ASCII range, 0x20 to 0x7E; the other 30% can be
        // any byte value.
        const char c = rng_.percent(70) ? static_cast<char>(0x20 + rng_.below(0x5F)) : static_cast<char>(rng_.next());
        insert(data, std::string_view(&c, 1));
        break;
      }
      case 3:  // erase a range
        if (!data.empty()) {
          const std::size_t from = rng_.below(data.size());
          data.erase(from, 1 + rng_.below(std::min<std::size_t>(data.size() - from, 16)));
        }
        break;
      case 4:
      case 5:  // insert a token
        insert(data, rng_.pick(TOKENS));
        break;
      case 6: {  // overwrite with a token
        const std::string_view token = rng_.pick(TOKENS);
        // Overwriting keeps the length. A 4-byte token in 10 bytes can start at 0 to 6, so it
        // never runs past the end.
        if (data.size() >= token.size()) {
          data.replace(rng_.below(data.size() - token.size() + 1), token.size(), token);
        } else {
          insert(data, token);
        }
        break;
      }
      case 7: {  // deep nesting, closed or left open
        const Nesting& nesting = rng_.pick(NESTINGS);
        // Usually 1 to 8 levels, which parsers should meet normally; the remaining 30% go up to
        // 300 to strain recursion and depth limits.
        const std::size_t depth = rng_.percent(70) ? 1 + rng_.below(8) : 1 + rng_.below(300);
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += nesting.open;
        // In the other 40% the nesting stays open, so the reader meets the end of the text, or
        // unrelated text, at full depth.
        if (rng_.percent(60)) {
          if (rng_.percent(50)) text += rng_.pick(TOKENS);
          for (std::size_t i = 0; i < depth; ++i) text += nesting.close;
        }
        insert(data, text);
        break;
      }
      case 8:  // invalid UTF-8
        insert(data, rng_.pick(INVALID_UTF8));
        break;
      case 9:  // valid multi-byte and control characters
        insert(data, rng_.pick(UNICODE_TEXT));
        break;
      case 10:  // an interesting number
        insert(data, rng_.pick(NUMBERS));
        break;
      case 11: {  // duplicate a chunk
        // chunk_of returns a view into data, and insert moves or reallocates those bytes, so the
        // chunk is copied first.
        const std::string chunk(chunk_of(data));
        insert(data, chunk);
        break;
      }
      case 12: {  // repeat a chunk many times
        const std::string chunk(chunk_of(data));
        std::string text;
        const std::size_t times = 2 + rng_.below(64);
        // Makes 2 to 65 copies but stops once the text reaches the limit, which bounds the work.
        // If the last copy overshoots, insert drops the text.
        for (std::size_t i = 0; i < times && text.size() < max_len_; ++i) text += chunk;
        insert(data, text);
        break;
      }
      case 13:  // splice in a piece of another seed
        if (!corpus_.empty()) {
          const std::string chunk(chunk_of(rng_.pick(corpus_)));
          insert(data, chunk);
        }
        break;
      case 14:  // truncate
        // The new length is 0 to size - 1, so at least one byte goes.
        if (!data.empty()) data.resize(rng_.below(data.size()));
        break;
      case 15:  // swap two bytes
        if (data.size() >= 2) std::swap(data[rng_.below(data.size())], data[rng_.below(data.size())]);
        break;
      case 16:  // double the whole input, for long texts
        // At a limit of 4096, 2048 bytes are doubled and 2049 are left alone.
        if (data.size() * 2 <= max_len_) data += std::string(data);
        break;
    }
  }

  Rng rng_;
  std::size_t max_len_;
  const std::vector<std::string>& corpus_;
  std::vector<std::string> recent_;
};

// ---- Command line ----

struct Options {
  std::vector<std::string> paths;
  // Zero means that this option sets no limit; with runs and seconds both zero no mutations are
  // made.
  unsigned long long runs = 0;
  double seconds = 0;
  std::uint64_t seed = 1;
  std::size_t max_len = 4096;
  unsigned timeout = 10;
  std::string artifact;
  std::string slowest;
};

// Never returns, so callers need no fallback after it. Status 2 keeps a wrong call apart from the
// 70 of a timeout and the 71 of an exception.
[[noreturn]] void usage(const char* program, const char* problem) {
  std::fprintf(stderr, "%s: %s\nusage: %s PATH... [--runs N] [--seconds S] [--seed N] [--max-len N] "
               "[--timeout S] [--artifact FILE] [--slowest FILE]\n", program, problem, program);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--")) {
      options.paths.emplace_back(arg);
      continue;
    }
    // The next argument is taken as the value whatever it looks like: in "--runs --seed" the
    // second word is the value of --runs and then fails the number check.
    if (i + 1 >= argc) usage(argv[0], "an option needs a value");
    const char* value = argv[++i];
    char* end = nullptr;
    if (arg == "--runs") {
      options.runs = std::strtoull(value, &end, 10);
    } else if (arg == "--seconds") {
      options.seconds = std::strtod(value, &end);
    } else if (arg == "--seed") {
      options.seed = std::strtoull(value, &end, 10);
    } else if (arg == "--max-len") {
      options.max_len = std::strtoull(value, &end, 10);
    } else if (arg == "--timeout") {
      options.timeout = static_cast<unsigned>(std::strtoul(value, &end, 10));
    } else if (arg == "--artifact") {
      options.artifact = value;
      // Skips the number check below, because end is still null for options that take text.
      continue;
    } else if (arg == "--slowest") {
      options.slowest = value;
      continue;
    } else {
      usage(argv[0], "unknown option");
    }
    // The first test refuses a value with no number at its start, the second one with text after
    // it, such as "10s".
    if (end == value || *end != '\0') usage(argv[0], "an option value is not a number");
  }
  if (options.paths.empty()) usage(argv[0], "no corpus directory or input file given");
  return options;
}

// Binary mode keeps the bytes exactly as stored. False means that the file couldn't be opened or
// that reading it broke off.
bool read_whole(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  g_current.program = argv[0];
  g_current.seed = options.seed;
  g_current.timeout_seconds = options.timeout;
  // Borrowed from options, which lives until main returns. The handler needs a ready C string, as
  // it can't build one.
  if (!options.artifact.empty()) g_current.artifact = options.artifact.c_str();
  install_handlers();

  // The given inputs, directories expanded in name order so that runs are reproducible.
  std::vector<std::filesystem::path> files;
  for (const std::string& path : options.paths) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      std::vector<std::filesystem::path> entries;
      for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        if (entry.is_regular_file(ec)) entries.push_back(entry.path());
      }
      // Directory iteration has no fixed order. Sorting applies within one directory, while the
      // paths keep their command-line order, so giving them in another order changes the mutation
      // stream.
      std::sort(entries.begin(), entries.end());
      files.insert(files.end(), entries.begin(), entries.end());
    } else if (std::filesystem::is_regular_file(path, ec)) {
      files.emplace_back(path);
    } else {
      usage(argv[0], ("not a directory or file: " + path).c_str());
    }
  }

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> corpus;
  corpus.reserve(files.size());
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const auto& file : files) {
    std::string data;
    if (!read_whole(file, data)) usage(argv[0], ("cannot read " + file.string()).c_str());
    names.push_back(file.string());
    // Set after the push, so the pointer belongs to the stored string and stays valid while the
    // input runs.
    g_current.input_name = names.back().c_str();
    run_one(data);
    corpus.push_back(std::move(data));
  }
  // The empty input runs in each session, even for an empty directory. It isn't added to the
  // corpus, hence the + 1 in the summary.
  g_current.input_name = "(empty input)";
  run_one(std::string());

  unsigned long long done = 0;
  if (options.runs > 0 || options.seconds > 0) {
    Mutator mutator(options.seed, options.max_len, corpus);
    // The time counts from before the corpus ran, so a corpus that takes longer than --seconds
    // leaves no time for mutations.
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(options.seconds));
    for (;; ++done) {
      // With both limits given, the one reached first ends the loop. The clock is read only
      // between inputs, so a running input is not cut short by it.
      if (options.runs > 0 && done >= options.runs) break;
      if (options.seconds > 0 && std::chrono::steady_clock::now() >= deadline) break;
      const std::string input = mutator.next();
      // Set before the run, as a value of 0 or more makes a failure report give the seed and
      // mutation number in place of a file name.
      g_current.mutation = static_cast<long long>(done);
      run_one(input);
    }
  }

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %zu inputs and %llu mutations (seed %llu) in %.2f s, slowest input %.1f ms (%zu bytes)\n",
              argv[0], corpus.size() + 1, done, static_cast<unsigned long long>(options.seed), elapsed, g_slowest_ms,
              g_slowest_input.size());
  if (!options.slowest.empty()) {
    std::ofstream out(options.slowest, std::ios::binary | std::ios::trunc);
    out.write(g_slowest_input.data(), static_cast<std::streamsize>(g_slowest_input.size()));
  }
  // Reached only when no input failed, since each failure path ends the process before this.
  return 0;
}
