#pragma once
// Writes a file's gathered pieces on a thread of its own, so that the caller makes the next pieces
// while the file system copies the last ones in: one write is in flight at most, and the caller
// keeps its pieces as they are until its next call.
//
//   WriteBehind behind([&](std::span<const std::string_view> pieces) { WriteAllOf(fd, pieces); });
//   behind.Write(pieces);  // waits for the write before, raises its error, starts this one
//   behind.Wait();         // every write has ended; raises the error of the last one
//
// Where no thread can be started, Write writes the pieces itself.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace vindral {

class WriteBehind {
 public:
  using Writer = std::function<void(std::span<const std::string_view>)>;

  explicit WriteBehind(Writer write) : write_(std::move(write)) {}
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Waits for the write in flight; an error it raises is dropped, as the file is given up.
  ~WriteBehind();

  void Write(std::span<const std::string_view> pieces);
  void Wait();

 private:
  void Run();

  const Writer write_;
  std::vector<std::string_view> pieces_;  // of the write in flight
  std::mutex mutex_;
  std::condition_variable changed_;
  bool writing_ = false;     // under mutex_
  bool stopping_ = false;    // under mutex_
  std::exception_ptr error_;  // under mutex_
  bool inline_ = false;      // no thread could be started
  std::thread thread_;
};

}  // namespace vindral
