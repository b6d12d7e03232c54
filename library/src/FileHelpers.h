#pragma once
// The file layer under the conversion object's file and path members. Paths use "\" or "/" as the
// separator ("\" is read as "/"); failures raise the numbered file errors (53, 70, 75, 76, ...)
// with the path in the description.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Collection.h"
#include "automation/Text.h"

namespace vindral::files {

using automation::Text;
using automation::TextView;

// `Path` with "\" appended unless it already ends in "\".
Text ValidPath(TextView path);
// The last (length - p) characters of `text`, p the start (from 1) of the last occurrence of `match`.
Text GetFileName(TextView text, TextView match);
// Whole-name match with *, ?, #, [list], [!list] and ranges, by character code; 93 for an unclosed "[".
bool MatchesPattern(TextView name, TextView pattern);
// Names in `folder` matching `pattern` for the attribute mask (0 ordinary files, 2 hidden, 16 folders),
// sorted case-insensitively; an empty list when the folder does not exist.
std::vector<Text> ListFolder(TextView folder, TextView pattern, int32_t attributes);
// Bytes in memory the read fills as it comes: a large file is not cleared first.
class FileBytes {
 public:
  std::string_view View() const noexcept { return std::string_view(data_.get(), size_); }
  operator std::string_view() const noexcept { return View(); }
  operator std::string() const { return std::string(View()); }
  size_t size() const noexcept { return size_; }
  char* data() noexcept { return data_.get(); }
  // Keeps the first min(size, bytes) bytes; what is added holds nothing yet (6 when no memory).
  void Resize(size_t bytes);

 private:
  struct Free {
    void operator()(char* data) const noexcept { std::free(data); }
  };
  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
};

// A regular file from this size up may be read by several threads at once.
inline constexpr size_t kParallelReadBytes = size_t{8} << 20;

// A file opened for reading, for a reader that takes a regular file a stretch at a time. Opening
// creates nothing: a missing file is error 53, a missing folder 76, a folder 75.
class InputFile {
 public:
  explicit InputFile(TextView path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool Regular() const noexcept { return regular_; }
  // The size reported at opening: only a first guess (a growing file, a /proc file reports 0).
  size_t Size() const noexcept { return size_; }
  // Up to `bytes` bytes from `offset` of a regular file, fewer only at its end.
  size_t ReadAt(char* data, size_t bytes, size_t offset);
  // The whole file from its start, as ReadBytes reads it.
  FileBytes ReadAll(size_t threads = 1);

 private:
  Text path_;
  int fd_ = -1;
  bool regular_ = false;
  size_t size_ = 0;
};

// Bytes of a whole file, read to its end (a pipe until its writer closes it), by up to `threads`
// threads for a large file. Reading creates nothing: a missing file is error 53, a missing folder 76.
FileBytes ReadBytes(TextView path, size_t threads = 1);
// ReadBytes decoded with the ANSI code page.
Text ReadFile(TextView path);
// The host path ("\" as "/"): as a message names it, since that is what a user types to find
// the file, and as UTF-8 for the operating system.
Text SpelledPath(TextView path);
std::string NativePath(TextView path);

}  // namespace vindral::files
