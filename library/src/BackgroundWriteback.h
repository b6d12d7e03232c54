#pragma once
// Starts the disk on the front of a file that is still being written, from a thread of its own, so
// that the writer goes on while the file system prepares the pages and the flush at the end waits
// for the last part only. A hint: a file system that declines it loses nothing.
//
//   BackgroundWriteback writeback(fd);
//   ... write(fd, ...); writeback.Written(total bytes so far); ...
//   writeback.Finish();  // before fsync and close; the destructor finishes too
#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace vindral {

class BackgroundWriteback {
 public:
  explicit BackgroundWriteback(int fd) : fd_(fd) {}
  BackgroundWriteback(const BackgroundWriteback&) = delete;
  BackgroundWriteback& operator=(const BackgroundWriteback&) = delete;
  ~BackgroundWriteback() { Finish(); }

  // The file now holds `bytes` from its start; each step of them is handed to the disk.
  void Written(size_t bytes);
  void Finish() noexcept;

  static constexpr size_t kStep = size_t{4} << 20;

 private:
  void Run();

  const int fd_;
  size_t handed_ = 0;  // what the writer has handed on, read by the writer alone
  std::mutex mutex_;
  std::condition_variable more_;
  size_t requested_ = 0;  // under mutex_
  bool finished_ = false;  // under mutex_
  bool inline_ = false;  // no thread could be started: the writer starts the disk itself
  std::thread thread_;
};

}  // namespace vindral
