#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>

#include "driver/spinner.hpp"
#include "test_doubles.hpp"

namespace quorvane {
namespace {

using Clock = SpinnerState::Clock;
using std::chrono::milliseconds;
using testing_support::RecordingOutput;

// The seven frames shown in turn while a run works, as the terminal gets them.
const std::array<std::string, 7> kFrames = {
    " |(\u2022 \u03b5 \u2022)|",
    " (|\u00ac\u30d8\u00ac)|",
    " \\(\u00b0o\u00b0)/",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7\u2022",
    " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7\u2022\u25cf",
};

TEST(SpinnerTest, FramesCycleThroughTheFirstSevenAndFinishOnTheLast) {
  SpinnerState state;
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(state.line(), kFrames[i % 7] + " ");
    state.tick();
  }
  state.finish();
  EXPECT_EQ(state.line(), " \u30fd(\u2022 \u03b5 \u2022)\uff89 ");
}

TEST(SpinnerTest, RedrawsAtMostTenTimesASecond) {
  SpinnerState state;
  const Clock::time_point start{};
  EXPECT_TRUE(state.take_draw_slot(start));
  EXPECT_FALSE(state.take_draw_slot(start + milliseconds(50)));
  EXPECT_FALSE(state.take_draw_slot(start + milliseconds(99)));
  EXPECT_TRUE(state.take_draw_slot(start + milliseconds(100)));
  EXPECT_FALSE(state.take_draw_slot(start + milliseconds(150)));
  EXPECT_TRUE(state.take_draw_slot(start + milliseconds(320)));
}

TEST(SpinnerTest, DrawsNothingWhenNotATerminal) {
  RecordingOutput output(false);
  {
    Spinner spinner(output);
    spinner.finish_and_clear();
  }
  EXPECT_EQ(output.text(), "");
}

TEST(SpinnerTest, OnATerminalDrawsFramesAndClearsTheLineWhenFinished) {
  RecordingOutput output(true);
  Spinner spinner(output);
  // The first frame is drawn as soon as the ticker runs; wait for it without timing anything.
  while (output.text().empty()) std::this_thread::yield();
  spinner.finish_and_clear();
  const std::string text = output.text();
  // Each draw clears the line and writes the frame with line wrapping off, so that a frame
  // wider than the terminal cannot leave a wrapped row behind.
  const auto draw = [](std::size_t frame) {
    return std::string(SPINNER_CLEAR_LINE) + "\x1b[?7l" + kFrames[frame] + " \x1b[?7h";
  };
  EXPECT_TRUE(text.starts_with(draw(0))) << text;
  EXPECT_TRUE(text.ends_with(SPINNER_CLEAR_LINE)) << text;
  std::string rest = text.substr(0, text.size() - SPINNER_CLEAR_LINE.size());
  for (std::size_t i = 0; !rest.empty(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(rest.starts_with(draw(i % 7))) << rest;
    rest.erase(0, draw(i % 7).size());
  }
  // Nothing is drawn once finished, and finishing twice is harmless.
  spinner.finish_and_clear();
  EXPECT_EQ(output.text(), text);
}

}  // namespace
}  // namespace quorvane
