// The spinner's ticker thread and drawing.
// All drawing happens under the spinner's lock, so finishing can never interleave with a draw.
#include "driver/spinner.hpp"

#include <algorithm>
#include <system_error>

namespace quorvane {

std::string SpinnerState::line() const {
  const std::size_t frame = finished_ ? SPINNER_TICK_STRINGS.size() - 1 : ticks_ % (SPINNER_TICK_STRINGS.size() - 1);
  std::string text(SPINNER_TICK_STRINGS[frame]);
  text += ' ';
  return text;
}

bool SpinnerState::take_draw_slot(Clock::time_point now) {
  if (last_draw_ && now - *last_draw_ < SPINNER_MIN_REDRAW_GAP) return false;
  last_draw_ = now;
  return true;
}

Spinner::Spinner(OutputStream& output) : output_(output), visible_(output.is_terminal()) {
  try {
    ticker_ = std::thread([this] { run_ticker(); });
  } catch (const std::system_error&) {
    // No thread to spare: the run goes on without an animated spinner.
  }
}

Spinner::~Spinner() { finish_and_clear(); }

void Spinner::draw_locked() {
  if (!visible_ || state_.finished()) return;
  if (!state_.take_draw_slot(SpinnerState::Clock::now())) return;
  std::string text(SPINNER_CLEAR_LINE);
  text += SPINNER_WRAP_OFF;
  text += state_.line();
  text += SPINNER_WRAP_ON;
  output_.write(text);
}

void Spinner::run_ticker() {
  std::unique_lock lock(mutex_);
  auto next = SpinnerState::Clock::now();
  while (!state_.finished()) {
    draw_locked();
    // A late wake-up does not make the ticks catch up in a burst.
    next = std::max(next + SPINNER_TICK_INTERVAL, SpinnerState::Clock::now());
    if (wake_.wait_until(lock, next, [this] { return state_.finished(); })) break;
    state_.tick();
  }
}

void Spinner::finish_and_clear() {
  {
    std::lock_guard lock(mutex_);
    if (!state_.finished()) {
      state_.finish();
      if (visible_ && state_.drawn()) output_.write(SPINNER_CLEAR_LINE);
    }
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

}  // namespace quorvane
