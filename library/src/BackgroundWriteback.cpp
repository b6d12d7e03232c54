#include "BackgroundWriteback.h"

#include <fcntl.h>

#include <system_error>

namespace vindral {

namespace {

void StartDisk(int fd, size_t from, size_t to) {
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
}

}  // namespace

void BackgroundWriteback::Written(size_t bytes) {
  if (bytes - handed_ < kStep) return;
  if (inline_) {
    StartDisk(fd_, handed_, bytes);
    handed_ = bytes;
    return;
  }
  if (!thread_.joinable()) {
    // Started with the first step only: a short file never costs a thread.
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      inline_ = true;
      return Written(bytes);
    }
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    requested_ = bytes;
  }
  more_.notify_one();
  handed_ = bytes;
}

void BackgroundWriteback::Finish() noexcept {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  more_.notify_one();
  thread_.join();
}

void BackgroundWriteback::Run() {
  size_t started = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    more_.wait(lock, [&] { return finished_ || requested_ > started; });
    // The flush that follows Finish takes the rest; starting it here would only delay the writer.
    if (finished_) return;
    const size_t to = requested_;
    lock.unlock();
    StartDisk(fd_, started, to);
    started = to;
    lock.lock();
  }
}

}  // namespace vindral
