// Build-phase timing for the benchmark build only: with QUORVANE_PHASE_TIMES defined, scoped
// timers add their time to a per-process table printed to standard error at exit; else nothing.
#pragma once

#include <cstddef>

namespace quorvane {

enum class Phase : std::size_t {
  Libraries,   // loading lightningcss and browserslist into the Node environment
  Config,      // reading the configuration, glob expansion excluded
  Glob,        // glob expansion of the configuration's patterns
  Walk,        // input walk on the calling thread: listings, metadata, ordered merge, waits
  Read,        // file reads, summed over threads
  Extract,     // token extraction, summed over threads
  Merge,       // taking scanned files' tokens into the outputs' lists, in walk order
  Spells,      // tokens to spell records
  Generate,    // rule texts from spells, minification excluded
  Minify,      // inside the CSS library (parse, minify, print)
  Write,       // style-sheet writes
  Lock,        // the lock file
  Critical,    // critical CSS injection into HTML files
  Count,
};

#if defined(QUORVANE_PHASE_TIMES)

// Times its scope into the phase. Nested timers on one thread pause the enclosing one, so
// every phase's time is its own.
class PhaseTimer {
 public:
  explicit PhaseTimer(Phase phase);
  ~PhaseTimer();
  PhaseTimer(const PhaseTimer&) = delete;
  PhaseTimer& operator=(const PhaseTimer&) = delete;

 private:
  Phase phase_;
  PhaseTimer* outer_;
  long long started_;
};

#define QV_PHASE_CAT2(a, b) a##b
#define QV_PHASE_CAT(a, b) QV_PHASE_CAT2(a, b)
#define QV_PHASE(phase) ::quorvane::PhaseTimer QV_PHASE_CAT(qv_phase_timer_, __LINE__)(::quorvane::Phase::phase)

#else

#define QV_PHASE(phase) static_cast<void>(0)

#endif

}  // namespace quorvane
