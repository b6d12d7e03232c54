#pragma once
// A handful of independent tasks shared out among a few threads, for the input's stages (reading,
// scanning, decoding) that split a large source into stretches of their own.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "automation/Interruption.h"

namespace vindral {

// Runs task(0) .. task(tasks - 1) on up to `workers` threads, the calling thread one of them, and
// returns when all are done. The tasks must not throw.
template <class Task>
void RunTasks(size_t tasks, size_t workers, const Task& task) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t t = next.fetch_add(1, std::memory_order_relaxed); t < tasks;
         t = next.fetch_add(1, std::memory_order_relaxed))
      task(t);
  };
  std::vector<std::thread> helpers;
  for (size_t w = 1; w < std::min(workers, tasks); ++w) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// Threads kept for several rounds of tasks that may throw, the calling thread one of them:
//
//   TaskCrew crew(workers);
//   crew.Run(tasks, [&](size_t worker, size_t t) { ... });  // task(worker, t) for t in [0, tasks)
//   ...                                                     // the calling thread alone
//   crew.Run(tasks, ...);
//
// Worker 0 is the calling thread, which checks for an interruption (the script's limits, installed
// for it alone) before each task it takes. After an error no task starts, and Run raises the first
// once every thread is done. The helpers start at the first Run that needs them and stop when the
// crew goes, so that a second round costs no threads. RunBehind hands a round to the helpers
// alone, for a calling thread with work of its own.
class TaskCrew {
 public:
  explicit TaskCrew(size_t workers) : workers_(std::max<size_t>(workers, 1)) { helpers_.reserve(workers_); }
  // The most threads a round runs on, the calling thread one of them: the tasks' `worker` is
  // below it.
  size_t Workers() const noexcept { return workers_; }
  TaskCrew(const TaskCrew&) = delete;
  TaskCrew& operator=(const TaskCrew&) = delete;
  ~TaskCrew() {
    Dismiss();
    for (std::thread& helper : helpers_) helper.join();
  }

  // Lets the helpers end once they are done with the round under way (at once when none is), to
  // be joined when the crew goes: no round starts after. Ending takes them a while, which the
  // calling thread need not wait for.
  void Dismiss() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    started_.notify_all();
  }

  template <class Task>
  void Run(size_t tasks, const Task& task) {
    Start(tasks, task, 1);
    Work(0);
    Finish();
  }

  // Run on the helpers alone, up to `workers` of them, while the calling thread goes on until it
  // calls Finish (before `task` goes): whether any helper took part (if none could start, no task
  // runs, and Finish has nothing to wait for).
  template <class Task>
  bool RunBehind(size_t tasks, const Task& task) {
    Start(tasks, task, 0);
    return !helpers_.empty();
  }
  // Waits for the helpers' round, and raises the first error of its tasks.
  void Finish() {
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return busy_ == 0; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  // A round's tasks handed to the helpers, with threads started up to the workers that take
  // part, `caller` of them the calling thread.
  template <class Task>
  void Start(size_t tasks, const Task& task, size_t caller) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      run_ = [](const void* context, size_t worker, size_t t) { (*static_cast<const Task*>(context))(worker, t); };
      context_ = &task;
      tasks_ = tasks;
      next_.store(0, std::memory_order_relaxed);
      failed_.store(false, std::memory_order_relaxed);
      error_ = nullptr;
      ++round_;
      busy_ = helpers_.size();
    }
    started_.notify_all();
    while (helpers_.size() + caller < std::min(workers_, tasks)) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        ++busy_;  // a new helper takes part in this round
      }
      try {
        helpers_.emplace_back([this, worker = helpers_.size() + 1] { Help(worker); });
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock_);
        --busy_;
        workers_ = std::max<size_t>(helpers_.size() + caller, 1);  // fewer threads do the same work
        break;
      }
    }
  }

  void Help(size_t worker) {
    size_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(lock_);
        started_.wait(hold, [&] { return stop_ || round_ != seen; });
        if (round_ == seen) return;  // dismissed, with no round left to take part in
        seen = round_;
      }
      Work(worker);
      std::lock_guard<std::mutex> hold(lock_);
      if (--busy_ == 0) finished_.notify_all();
    }
  }

  void Work(size_t worker) {
    try {
      for (;;) {
        if (worker == 0) automation::CheckInterruption();
        if (failed_.load(std::memory_order_relaxed)) return;
        const size_t t = next_.fetch_add(1, std::memory_order_relaxed);
        if (t >= tasks_) return;
        run_(context_, worker, t);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(lock_);
      if (!error_) error_ = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);
    }
  }

  size_t workers_;
  std::vector<std::thread> helpers_;
  std::mutex lock_;
  std::condition_variable started_, finished_;
  size_t round_ = 0;
  size_t busy_ = 0;  // helpers not yet done with this round
  bool stop_ = false;
  void (*run_)(const void*, size_t, size_t) = nullptr;
  const void* context_ = nullptr;
  size_t tasks_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::exception_ptr error_;
};

}  // namespace vindral
