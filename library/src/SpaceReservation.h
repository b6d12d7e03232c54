#pragma once
// Allocates a growing file's blocks ahead of its writes, a step at a time, where the file system
// otherwise reserves and maps blocks page by page inside every write (ext4's delayed allocation):
// one allocation per step costs the writer less. The file's size stays what was written; blocks
// left over past its end go at Trim. A hint: a file system that declines it loses nothing.
//
//   SpaceReservation space(fd);
//   ... space.Cover(written + bytes.size()); write(fd, bytes); ...
//   space.Trim(written);  // after the flush, when no writeback of the file waits
#include <cstddef>

namespace vindral {

class SpaceReservation {
 public:
  explicit SpaceReservation(int fd) : fd_(fd) {}

  // The file is about to hold `end` bytes from its start.
  void Cover(size_t end) {
    if (end > reserved_ && !declined_) Reserve(end);
  }
  // Frees what was allocated past `size`, the file's length.
  void Trim(size_t size) noexcept;

  // Files shorter than this are written as they come: the question to the file system would cost
  // more than it saves.
  static constexpr size_t kFirstStep = size_t{1} << 20;
  // Larger steps allocate more that the end frees again (64 MiB measured 2-3% slower on 82 MB).
  static constexpr size_t kLargestStep = size_t{16} << 20;

 private:
  void Reserve(size_t end);

  const int fd_;
  size_t reserved_ = kFirstStep;  // below this nothing is allocated ahead
  bool asked_ = false;            // something may lie past the end
  bool declined_ = false;
};

}  // namespace vindral
