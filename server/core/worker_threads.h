// Threads with a small stack for the connection workers. Each thread runs one job (one
// connection) at a time; a thread whose job ended waits a short while for the next one instead of
// exiting, so a busy server does not pay for creating and destroying a thread per connection.
//
// Thread safety: Run and Shutdown may be called from any thread. The object is shared with its
// threads (shared_ptr), so it outlives the last of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace rs {

class TfrxWorkerThreads : public std::enable_shared_from_this<TfrxWorkerThreads> {
 public:
  using Job = std::function<void()>;

  static std::shared_ptr<TfrxWorkerThreads> Create(size_t stack_size, size_t max_idle,
                                                   std::chrono::milliseconds idle_time);

  // Runs job on an idle thread, or on a new one. Exceptions from job are swallowed (jobs handle
  // their own). Throws std::runtime_error when no thread can be started.
  void Run(Job job);
  // Idle threads end now and busy ones after their job; Run still works afterwards but every job
  // then gets a thread that ends with it.
  void Shutdown();
  size_t IdleCount() const;

 private:
  struct Slot {
    std::condition_variable wake;
    Job job;
  };
  TfrxWorkerThreads(size_t stack_size, size_t max_idle, std::chrono::milliseconds idle_time)
      : stack_size_(stack_size), max_idle_(max_idle), idle_time_(idle_time) {}
  static void* ThreadMain(void* arg);
  void Loop(Job job);

  const size_t stack_size_;
  const size_t max_idle_;
  const std::chrono::milliseconds idle_time_;
  mutable std::mutex lock_;
  std::vector<Slot*> idle_;
  bool shutdown_ = false;
};

}  // namespace rs
