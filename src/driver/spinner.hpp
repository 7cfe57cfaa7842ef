// The progress spinner shown while a run works: eight frames, a steady tick from one
// background thread, drawn only on a terminal and at most ten times a second.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "driver/output_stream.hpp"

namespace quorvane {

// Frames 1 to 7 are shown in turn; the last is the finished frame.
inline constexpr std::array<std::string_view, 8> SPINNER_TICK_STRINGS = {
    " |(\u2022 \u03b5 \u2022)|",
    " (|\u00ac\u30d8\u00ac)|",
    " \\(\u00b0o\u00b0)/",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7\u2022",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7\u2022\u25cf",
    " \u30fd(\u2022 \u03b5 \u2022)\uff89",
};

inline constexpr std::chrono::milliseconds SPINNER_TICK_INTERVAL{220};
// Ten draws a second at most.
inline constexpr std::chrono::milliseconds SPINNER_MIN_REDRAW_GAP{100};
// Clears the spinner's line: carriage return and erase line.
inline constexpr std::string_view SPINNER_CLEAR_LINE = "\r\x1b[2K";
// Line wrapping is switched off while a frame is drawn and on again right after it, in the
// same write: on a terminal narrower than the frame, a wrapped frame would leave its first
// row behind at every redraw, since erasing clears only the row the cursor is on.
inline constexpr std::string_view SPINNER_WRAP_OFF = "\x1b[?7l";
inline constexpr std::string_view SPINNER_WRAP_ON = "\x1b[?7h";

// The spinner's frame position and redraw limit, without thread or output.
class SpinnerState {
 public:
  using Clock = std::chrono::steady_clock;

  // The spinner's line from the template "{spinner} {msg}" with no message: the current
  // frame, or the finished frame, then one space.
  std::string line() const;
  // Moves to the next of frames 1 to 7, wrapping around.
  void tick() { ++ticks_; }
  void finish() { finished_ = true; }
  bool finished() const { return finished_; }
  // True, and the draw recorded, when no draw happened in the last SPINNER_MIN_REDRAW_GAP.
  bool take_draw_slot(Clock::time_point now);
  bool drawn() const { return last_draw_.has_value(); }

 private:
  std::size_t ticks_ = 0;
  bool finished_ = false;
  std::optional<Clock::time_point> last_draw_;
};

// A running spinner: the ticker thread redraws it on the output every SPINNER_TICK_INTERVAL
// until finish_and_clear, which stops and joins the thread. Nothing is drawn when the
// output is not a terminal.
class Spinner {
 public:
  explicit Spinner(OutputStream& output);
  ~Spinner();
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  // Stops the ticker and clears the line the spinner drew on; nothing is drawn after it.
  void finish_and_clear();

 private:
  void run_ticker();
  void draw_locked();

  OutputStream& output_;
  const bool visible_;
  std::mutex mutex_;
  std::condition_variable wake_;
  SpinnerState state_;
  std::thread ticker_;
};

}  // namespace quorvane
