#pragma once
// The file that an atomic write renames over. Freeing a large file costs its cached pages and, on
// file systems that discard freed blocks, a wait for the disk; holding it open moves both off the
// path that the caller waits on.
//
//   ReplacedFile old(nativePath, info);  // info: stat of the file the rename will replace
//   ... write and flush the new file ...
//   rename(temporary, nativePath);
//   old.LetGo();                         // the old file is freed elsewhere
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace vindral {

class ReplacedFile {
 public:
  // Holds nothing for a small file, one with other links, or one that no longer is `info`.
  ReplacedFile(const std::string& native, const struct stat& info);
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile();

  // Lets go of the old file, which the rename has left to this object alone: a large one is freed
  // by a helper process, a smaller one on a thread.
  void LetGo() noexcept;

 private:
  int fd_ = -1;
  off_t size_ = 0;
};

}  // namespace vindral
