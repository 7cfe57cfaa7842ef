// The phase table of the benchmark build; empty in every other build.
#include "platform/phase_timer.hpp"

#if defined(QUORVANE_PHASE_TIMES)

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace quorvane {
namespace {

// Indexed by Phase, so the order must follow the enum; a phase added there without a name here
// leaves a null pointer at the end.
constexpr std::array<const char*, static_cast<std::size_t>(Phase::Count)> NAMES = {
    "libraries", "config", "glob", "walk", "read", "extract", "merge", "spells",
    "generate",  "minify", "write", "lock", "critical",
};

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Table {
  // Atomic because timers on several threads add to the same entries.
  std::array<std::atomic<long long>, static_cast<std::size_t>(Phase::Count)> ns{};
  std::array<std::atomic<long long>, static_cast<std::size_t>(Phase::Count)> calls{};
  ~Table() {
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
      std::fprintf(stderr, "quorvane-phase %s %.3f ms %lld\n", NAMES[i], static_cast<double>(ns[i]) / 1e6,
                   static_cast<long long>(calls[i]));
    }
  }
};

Table table;
thread_local PhaseTimer* current = nullptr;
thread_local long long resumed = 0;  // when the innermost timer last started or resumed

// Leaves resumed as it is; both callers set it right afterwards, so that no stretch is charged
// twice.
void charge(Phase phase, long long until) {
  table.ns[static_cast<std::size_t>(phase)] += until - resumed;
}

}  // namespace

// Charges the enclosing timer up to now, then takes over. With an outer timer over 0 to 100 and an
// inner one over 30 to 50, the outer gets 30 + 50 = 80 and the inner 20.
PhaseTimer::PhaseTimer(Phase phase) : phase_(phase), outer_(current), started_(now_ns()) {
  if (outer_) charge(outer_->phase_, started_);
  current = this;
  resumed = started_;
  ++table.calls[static_cast<std::size_t>(phase)];
}

// Timers on a thread must end in reverse order of their start, as scopes do, because this makes
// the enclosing one current again.
PhaseTimer::~PhaseTimer() {
  const long long end = now_ns();
  charge(phase_, end);
  current = outer_;
  resumed = end;
}

}  // namespace quorvane

#endif
