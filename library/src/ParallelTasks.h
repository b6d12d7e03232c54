#pragma once
// A handful of independent tasks shared out among a few threads, for the input's stages (reading,
// scanning, decoding) that split a large source into stretches of their own.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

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

}  // namespace vindral
