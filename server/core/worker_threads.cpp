/*
 * Keeps a pool of detached pthreads with a fixed stack size. Each thread runs one job and then
 * parks on a Slot on its own stack, whose address is listed in idle_. Run hands a job to the most
 * recently parked thread under lock_, or starts a new thread. The new thread's Start record holds
 * a shared_ptr, so the pool outlives it. A parked thread ends after idle_time_ or on Shutdown, or
 * ends at once when max_idle_ threads are already parked.
 */
#include "server/core/worker_threads.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace rs {
namespace {

struct Start {
  std::shared_ptr<TfrxWorkerThreads> owner;
  TfrxWorkerThreads::Job job;
};

}  // namespace

std::shared_ptr<TfrxWorkerThreads> TfrxWorkerThreads::Create(size_t stack_size, size_t max_idle,
                                                             std::chrono::milliseconds idle_time) {
  return std::shared_ptr<TfrxWorkerThreads>(new TfrxWorkerThreads(stack_size, max_idle, idle_time));
}

void TfrxWorkerThreads::Run(Job job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!idle_.empty()) {
      Slot* slot = idle_.back();
      idle_.pop_back();
      slot->job = std::move(job);
      slot->wake.notify_one();
      return;
    }
  }
  auto* start = new Start{shared_from_this(), std::move(job)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_size_);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, ThreadMain, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // The thread never took ownership of start, so it is freed here.
    delete start;
    throw std::runtime_error("cannot start a thread: " + std::string(std::strerror(rc)));
  }
}

void TfrxWorkerThreads::Shutdown() {
  std::lock_guard<std::mutex> guard(lock_);
  shutdown_ = true;
  for (Slot* slot : idle_) slot->wake.notify_one();
  // Threads woken here see shutdown_ and have no job, so they return; clearing the list keeps Run
  // from handing work to them.
  idle_.clear();
}

size_t TfrxWorkerThreads::IdleCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return idle_.size();
}

void* TfrxWorkerThreads::ThreadMain(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  std::shared_ptr<TfrxWorkerThreads> owner = std::move(start->owner);
  owner->Loop(std::move(start->job));
  return nullptr;
}

void TfrxWorkerThreads::Loop(Job job) {
  for (;;) {
    try {
      job();
    } catch (...) {
      // Jobs report their own failures; a thread must never take the process down.
    }
    job = nullptr;
    // The slot's address stays in idle_ only while this thread waits below; every return path
    // either never listed it or removes it.
    Slot slot;
    std::unique_lock<std::mutex> guard(lock_);
    if (shutdown_ || idle_.size() >= max_idle_) return;
    idle_.push_back(&slot);
    slot.wake.wait_for(guard, idle_time_, [&] { return slot.job != nullptr || shutdown_; });
    if (!slot.job) {
      // Timed out or shut down: leave the idle list (Shutdown may have emptied it already).
      idle_.erase(std::remove(idle_.begin(), idle_.end(), &slot), idle_.end());
      return;
    }
    job = std::move(slot.job);
  }
}

}  // namespace rs
