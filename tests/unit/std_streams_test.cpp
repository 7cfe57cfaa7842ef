/*
 * Runs write_to_descriptor on real pipes in three states: reader gone, descriptor closed, and
 * non-blocking with more text than fits. The tests then check the traces left: a pending signal,
 * errno, or the bytes received.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/std_streams.hpp"

namespace quorvane {
namespace {

TEST(StdStreamsTest, BrokenPipeDropsTheTextWithoutASignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGPIPE, &default_action, &previous), 0);

  // With the default disposition a raised SIGPIPE would end the test process here.
  write_to_descriptor(fds[1], "nobody reads this");

  // A SIGPIPE held back by blocking it during the write would still be pending here.
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(fds[1]);
}

TEST(StdStreamsTest, ClosedDescriptorIsIgnoredAndErrnoKept) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  // Writing to a closed descriptor sets EBADF, which would replace this value unless errno is
  // restored.
  errno = 1234;
  write_to_descriptor(fds[1], "gone");
  EXPECT_EQ(errno, 1234);
}

TEST(StdStreamsTest, FullNonBlockingPipeIsWaitedForAndKeepsOrder) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
  std::string text;
  // At least 1 MiB, more than a default Linux pipe holds; the rising numbers expose lost or
  // swapped pieces.
  for (int i = 0; text.size() < (1u << 20); ++i) text += std::to_string(i) + ',';

  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  write_to_descriptor(fds[1], text);
  ::close(fds[1]);
  // Ends because the closed writing end gives read a 0; received has no lock, so compare it only
  // afterwards.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, text);
}

}  // namespace
}  // namespace quorvane
