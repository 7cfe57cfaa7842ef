// POSIX writes to standard output and standard error.
// SIGPIPE is blocked around the write and a signal it raised is consumed before unblocking.
#include "platform/std_streams.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace quorvane {
namespace {

// Blocks SIGPIPE for the calling thread for its lifetime; a SIGPIPE raised meanwhile by a
// write of this thread is taken off the pending set so that it is never delivered.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0) was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
  }
  ~SigpipeGuard() {
    if (!blocked_) return;
    if (broke_ && !was_pending_) {
      const timespec zero{};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  void note_broken_pipe() { broke_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool was_pending_ = false;
  bool blocked_ = false;
  bool broke_ = false;
};

}  // namespace

void write_to_descriptor(int fd, std::string_view text) {
  if (text.empty()) return;
  const int saved_errno = errno;
  SigpipeGuard guard;
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n >= 0) {
      data += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The host may have made the stream non-blocking; wait until it takes more.
      pollfd entry{fd, POLLOUT, 0};
      while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
      }
      continue;
    }
    if (errno == EPIPE) guard.note_broken_pipe();
    break;
  }
  errno = saved_errno;
}

bool descriptor_is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace quorvane
