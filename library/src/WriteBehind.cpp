#include "WriteBehind.h"

#include <system_error>
#include <utility>

namespace vindral {

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void WriteBehind::Write(std::span<const std::string_view> pieces) {
  Wait();
  if (inline_) return write_(pieces);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      inline_ = true;
      return write_(pieces);
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    pieces_.assign(pieces.begin(), pieces.end());
    writing_ = true;
  }
  changed_.notify_one();
}

void WriteBehind::Wait() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !writing_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return writing_ || stopping_; });
    // A write handed on before the stop still goes out: its caller may be waiting for it.
    if (!writing_) return;
    lock.unlock();
    std::exception_ptr error;
    try {
      write_(pieces_);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    error_ = error;
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace vindral
