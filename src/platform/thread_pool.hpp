// A small pool of native worker threads fed from one first-in, first-out queue, and the
// worker count that suits the machine. Callers that need an order keep it themselves.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane {

// The number of threads this process may run at once: the CPUs of its affinity mask (so a
// container's limit counts), at least 1.
std::size_t available_cpu_count();

// Worker threads are started on demand, up to the pool's size, as tasks arrive; the
// destructor finishes every queued task and joins the threads. A task must not throw.
class ThreadPool {
 public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> task);
  std::size_t size() const { return limit_; }

 private:
  void work();

  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace quorvane
