// Worker threads over one task queue.
#include "platform/thread_pool.hpp"

#include <sched.h>

namespace quorvane {

std::size_t available_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  // Reached when the affinity mask can't be read; the library may return 0 for an unknown count.
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

ThreadPool::ThreadPool(std::size_t threads) : limit_(threads > 0 ? threads : 1) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker can't miss it between testing its wait condition and
    // going to sleep.
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // A new thread only when no started one is waiting for work.
    if (idle_ == 0 && threads_.size() < limit_) {
      // Needs no notification: the new worker blocks on the mutex until submit returns, then
      // checks the queue before it waits.
      threads_.emplace_back([this] { work(); });
      return;
    }
  }
  ready_.notify_one();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      // Tested only once the queue is empty, which is why tasks still queued at destruction are
      // run.
      if (stopping_) return;
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      continue;
    }
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    // Released during the task so that other workers can take tasks and the task itself can call
    // submit.
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace quorvane
