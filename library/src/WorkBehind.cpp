#include "WorkBehind.h"

#include <system_error>
#include <utility>

namespace vindral {

WorkBehind::~WorkBehind() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WorkBehind::Run(std::function<void()> job) {
  if (inline_) return job();
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
      inline_ = true;
      return job();
    }
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return count_ < pending_.size(); });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    pending_[(first_ + count_) % pending_.size()] = std::move(job);
    ++count_;
  }
  changed_.notify_all();
}

void WorkBehind::Wait() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return count_ == 0; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkBehind::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return count_ > 0 || stopping_; });
    // Jobs handed on before the stop still run: their caller may be waiting for them.
    if (count_ == 0) return;
    std::function<void()> job = std::move(pending_[first_]);
    lock.unlock();
    std::exception_ptr error;
    try {
      job();
    } catch (...) {
      error = std::current_exception();
    }
    job = nullptr;  // what it holds goes before the caller hears it ended
    lock.lock();
    first_ = (first_ + 1) % pending_.size();
    --count_;
    if (error) {
      // The jobs behind a failed one would go on from a wrong place: they end unrun.
      error_ = error;
      for (; count_ > 0; --count_, first_ = (first_ + 1) % pending_.size()) pending_[first_] = nullptr;
    }
    changed_.notify_all();
  }
}

}  // namespace vindral
