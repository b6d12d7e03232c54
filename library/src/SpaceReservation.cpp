#include "SpaceReservation.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>

namespace vindral {

namespace {

// Measured to pay on ext4. On tmpfs the allocation ahead costs more than the writes save, and on
// other file systems it is unmeasured, so they write as they come.
bool AllocatesPageByPage(int fd) {
  constexpr long kExt4Magic = 0xEF53;
  struct statfs info;
  return ::fstatfs(fd, &info) == 0 && info.f_type == kExt4Magic;
}

}  // namespace

void SpaceReservation::Reserve(size_t end) {
  if (!asked_ && !AllocatesPageByPage(fd_)) {
    declined_ = true;
    return;
  }
  // The file so far predicts the rest: each step as long as what is written, within bounds.
  const size_t step = std::clamp(reserved_, kFirstStep, kLargestStep);
  const size_t from = reserved_;
  const size_t to = std::max(end, from + step);
  asked_ = true;
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from)) != 0) {
    // A full disk, a quota or no support: the writes that follow find out what really fits.
    declined_ = true;
    return;
  }
  reserved_ = to;
}

void SpaceReservation::Trim(size_t size) noexcept {
  if (!asked_) return;
  // Cutting a file to its own length frees the blocks allocated past it; where that fails they
  // stay allocated, and the file's text is whole all the same.
  const int cut = ::ftruncate(fd_, static_cast<off_t>(size));
  (void)cut;
}

}  // namespace vindral
