#include <gtest/gtest.h>

#include <mutex>

#include "driver/spinner.hpp"
#include "test_doubles.hpp"

namespace quorvane {
namespace {

using Clock = SpinnerState::Clock;
using std::chrono::milliseconds;
using testing_support::RecordingOutput;


TEST(SpinnerTest, FramesCycleThroughTheFirstSevenAndFinishOnTheLast) {
  SpinnerState state;
  std::vector<std::string> lines;
  for (int i = 0; i < 9; ++i) {
    lines.push_back(state.line());
    state.tick();
  }
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)], std::string(SPINNER_TICK_STRINGS[static_cast<std::size_t>(i % 7)]) + " ");
  }
  state.finish();
  EXPECT_EQ(state.line(), " \u30fd(\u2022 \u03b5 \u2022)\uff89 ");
}

TEST(SpinnerTest, FrameTexts) {
  EXPECT_EQ(SPINNER_TICK_STRINGS[0], " |(\u2022 \u03b5 \u2022)|");
  EXPECT_EQ(SPINNER_TICK_STRINGS[2], " \\(\u00b0o\u00b0)/");
  EXPECT_EQ(SPINNER_TICK_STRINGS[3], " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e");
  for (std::size_t i = 4; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SPINNER_TICK_STRINGS[i].starts_with(SPINNER_TICK_STRINGS[i - 1]));
  }
  EXPECT_EQ(SPINNER_TICK_STRINGS[6], " (\u2229\u00ac\u30ed\u00ac)\u2283\u2501\u25aa \uff5e\u00b7\u2022\u25cf");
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
    return std::string(SPINNER_CLEAR_LINE) + "\x1b[?7l" + std::string(SPINNER_TICK_STRINGS[frame]) + " \x1b[?7h";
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
