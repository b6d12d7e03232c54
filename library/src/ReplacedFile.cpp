#include "ReplacedFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

namespace vindral {

namespace {

// Below this, freeing the old file costs less than starting a thread.
constexpr off_t kHeldFileSize = off_t{1} << 20;
// From this on, freeing it (some milliseconds per 100 MB) costs more than starting a process.
constexpr off_t kHelperFileSize = off_t{8} << 20;

// Starts a process that does nothing but end, with a copy of `fd` as its one open file; once the
// caller has closed its own, the helper's end is what frees the file. A thread of the caller would
// not do: a process ends only when all its threads have, so its end would wait for the freeing.
bool HandToHelper(int fd) noexcept {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  // Nothing else of the caller's stays open in it, so that no reader of its pipes waits for it.
  bool ready = ::posix_spawn_file_actions_adddup2(&actions, fd, 3) == 0 &&
               ::posix_spawn_file_actions_addclosefrom_np(&actions, 4) == 0;
  for (int standard = 0; standard < 3 && ready; ++standard)
    ready = ::posix_spawn_file_actions_addclose(&actions, standard) == 0;
  pid_t helper = -1;
  char name[] = "true";
  char* arguments[] = {name, nullptr};
  char* environment[] = {nullptr};
  ready = ready && ::posix_spawn(&helper, "/bin/true", &actions, nullptr, arguments, environment) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  if (!ready) return false;
  ::close(fd);
  try {
    std::thread([helper] { ::waitpid(helper, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    ::waitpid(helper, nullptr, 0);
  }
  return true;
}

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
  size_ = opened.st_size;
}

ReplacedFile::~ReplacedFile() {
  // Not let go of: the write failed, the old file keeps its name, and closing it frees nothing.
  if (fd_ >= 0) ::close(fd_);
}

void ReplacedFile::LetGo() noexcept {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (size_ >= kHelperFileSize && HandToHelper(fd)) return;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace vindral
