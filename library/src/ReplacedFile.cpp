#include "ReplacedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace vindral {

namespace {

// Below this, freeing the old file costs less than starting a thread.
constexpr off_t kHeldFileSize = off_t{1} << 20;

}  // namespace

ReplacedFile::ReplacedFile(const std::string& native, const struct stat& info) {
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size < kHeldFileSize) return;
  fd_ = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return;
  struct stat opened;
  if (::fstat(fd_, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Its pages are of no use once it is replaced; should the write fail, it is only read from disk again.
  try {
    dropping_ = std::thread([fd = fd_] { ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); });
  } catch (const std::system_error&) {
  }
}

ReplacedFile::~ReplacedFile() {
  // Not let go of: the write failed, the old file keeps its name, and closing it frees nothing.
  if (dropping_.joinable()) dropping_.join();
  if (fd_ >= 0) ::close(fd_);
}

void ReplacedFile::LetGo() noexcept {
  if (dropping_.joinable()) dropping_.join();
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace vindral
