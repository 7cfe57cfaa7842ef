#include <gtest/gtest.h>

#include <thread>

#include "buffer/message_buffer.hpp"

namespace quorvane {
namespace {

// Each test body runs on a fresh thread so that it starts with an empty buffer.
template <class Fn>
void on_fresh_thread(Fn fn) {
  std::thread t(fn);
  t.join();
}

TEST(MessageBufferTest, KeepsEveryNoticeInOrderWithDuplicatesAndWithoutLimit) {
  on_fresh_thread([] {
    EXPECT_TRUE(get_messages().empty());
    for (int i = 0; i < 13; ++i) add_message("notice " + std::to_string(i));
    add_message("notice 0");
    const auto messages = get_messages();
    ASSERT_EQ(messages.size(), 14u);
    EXPECT_EQ(messages[0], "notice 0");
    EXPECT_EQ(messages[12], "notice 12");
    EXPECT_EQ(messages[13], "notice 0");
    // Reading does not empty the buffer.
    EXPECT_EQ(get_messages().size(), 14u);
  });
}

TEST(MessageBufferTest, NoticesAreKeptPerThread) {
  on_fresh_thread([] {
    add_message("first thread");
    std::vector<std::string> seen_by_other;
    std::thread other([&] {
      add_message("second thread");
      seen_by_other = get_messages();
    });
    other.join();
    EXPECT_EQ(seen_by_other, std::vector<std::string>{"second thread"});
    EXPECT_EQ(get_messages(), std::vector<std::string>{"first thread"});
  });
}

}  // namespace
}  // namespace quorvane
