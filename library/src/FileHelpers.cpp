#include "FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "FileErrors.h"
#include "ParallelTasks.h"
#include "NamePattern.h"
#include "automation/CodePage.h"
#include "automation/Error.h"
#include "automation/Interruption.h"
#include "automation/TextCase.h"

namespace vindral::files {
namespace {

constexpr int32_t kHiddenAttribute = 2;
constexpr int32_t kFolderAttribute = 16;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class FolderStream {
 public:
  explicit FolderStream(DIR* dir) noexcept : dir_(dir) {}
  FolderStream(const FolderStream&) = delete;
  FolderStream& operator=(const FolderStream&) = delete;
  ~FolderStream() {
    if (dir_) ::closedir(dir_);
  }
  DIR* get() const noexcept { return dir_; }

 private:
  DIR* dir_;
};

int OpenRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Raises the error of a failed open for reading: a name missing from an existing folder is
// "File not found", a missing folder "Path not found".
[[noreturn]] void RaiseOpenError(int errnoValue, TextView path) {
  if (errnoValue == ENOENT && FolderOfPathExists(path)) RaiseFileError(automation::errors::FileNotFound, path);
  RaiseErrno(errnoValue, path);
}

// Reads until end of file: the size a file reports is only the first guess (a pipe or a /proc file
// reports 0, a growing file too little), so a regular file takes one more read to see its end.
// With `waitForData` (a pipe or device, opened non-blocking) every read first waits until there is
// something to read or the writer has gone, so a pipe whose writer has not yet come is waited for.
// The first `size` bytes of a regular file read in stretches by up to `threads` threads at once
// (each faulting in and filling its own pages), the file offset left past them; false when a read
// came short, the file changing under it, and the offset then back at the start.
bool ReadStretches(int fd, size_t size, char* data, size_t threads, TextView path) {
  constexpr size_t kStretch = size_t{2} << 20;
  std::atomic<int> failure{0};
  std::atomic<bool> cameShort{false};
  RunTasks((size + kStretch - 1) / kStretch, threads, [&](size_t t) {
    const size_t end = std::min(size, (t + 1) * kStretch);
    for (size_t at = t * kStretch; at < end;) {
      const ssize_t count = ::pread(fd, data + at, end - at, static_cast<off_t>(at));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) failure.store(errno);
      if (count <= 0) {
        cameShort.store(true);
        return;
      }
      at += static_cast<size_t>(count);
    }
  });
  if (const int error = failure.load()) RaiseErrno(error, path);
  const bool whole = !cameShort.load();
  if (::lseek(fd, whole ? static_cast<off_t>(size) : 0, SEEK_SET) < 0) RaiseErrno(errno, path);
  return whole;
}

FileBytes ReadToEnd(int fd, size_t sizeHint, TextView path, bool waitForData, size_t threads) {
  constexpr size_t kLargest = INT32_MAX;
  constexpr size_t kReadSlice = size_t{64} << 20;
  if (sizeHint > kLargest) automation::Raise(automation::errors::OutOfMemory);
  FileBytes bytes;
  bytes.Resize(std::max<size_t>(sizeHint + 1, 4096));
  size_t filled = 0;
  if (threads > 1 && !waitForData && sizeHint >= kParallelReadBytes &&
      ReadStretches(fd, sizeHint, bytes.data(), threads, path))
    filled = sizeHint;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > kLargest) automation::Raise(automation::errors::OutOfMemory);
      bytes.Resize(std::min(bytes.size() * 2, kLargest + 1));
    }
    if (waitForData) {
      // A wait for a writer ends at the time limit of a script reading, checked now and then.
      pollfd ready{fd, POLLIN, 0};
      const int polled = ::poll(&ready, 1, 100);
      if (polled < 0 && errno != EINTR) RaiseErrno(errno, path);
      if (polled == 0) {
        automation::CheckInterruption();
        continue;
      }
    }
    // A huge file is read a slice at a time, for the same limit.
    const ssize_t count = ::read(fd, bytes.data() + filled, std::min(bytes.size() - filled, kReadSlice));
    if (count < 0 && (errno == EINTR || (waitForData && errno == EAGAIN))) continue;
    if (count < 0) RaiseErrno(errno, path);
    if (count == 0) break;
    filled += static_cast<size_t>(count);
    automation::CheckInterruption();
  }
  bytes.Resize(filled);
  return bytes;
}

bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// Whether an entry of the listing belongs to the result for `attributes` (symbolic links followed).
bool IsListed(int dirFd, const char* name, int32_t attributes) {
  if (IsHiddenName(name) && !(attributes & kHiddenAttribute)) return false;
  struct stat info;
  if (::fstatat(dirFd, name, &info, 0) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  return S_ISDIR(info.st_mode) && (attributes & kFolderAttribute);
}

bool NameOrder(const Text& a, const Text& b) {
  const int folded = automation::CompareNoCase(a, b);
  return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

Text ValidPath(TextView path) {
  Text result(path);
  if (result.empty() || result.back() != u'\\') result += u'\\';
  return result;
}

Text GetFileName(TextView text, TextView match) {
  if (match.empty()) return {};
  const size_t found = text.rfind(match);
  if (found == TextView::npos) return Text(text);
  return Text(text.substr(found + 1));
}

std::vector<Text> ListFolder(TextView folder, TextView pattern, int32_t attributes) {
  const NamePattern compiled(pattern);
  std::vector<Text> names;
  const std::string native = NativePath(ValidPath(folder));
  FolderStream stream(::opendir(native.c_str()));
  if (!stream.get()) {
    if (errno == ENOENT || errno == ENOTDIR) return names;
    RaiseErrno(errno, folder);
  }
  const int dirFd = ::dirfd(stream.get());
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (!IsListed(dirFd, entry->d_name, attributes)) continue;
    Text text = automation::FromUtf8(name);
    if (compiled.Matches(text)) names.push_back(std::move(text));
  }
  std::sort(names.begin(), names.end(), NameOrder);
  return names;
}

void FileBytes::Resize(size_t bytes) {
  if (bytes == size_) return;
  void* resized = std::realloc(data_.get(), std::max<size_t>(bytes, 1));
  if (!resized) automation::Raise(automation::errors::OutOfMemory);
  data_.release();
  data_.reset(static_cast<char*>(resized));
  size_ = bytes;
}

InputFile::InputFile(TextView path) : path_(path) {
  if (path.empty()) RaiseFileError(automation::errors::PathFileAccessError, path);
  const std::string native = NativePath(path);
  // Non-blocking, so that opening a pipe does not wait for its writer; ReadToEnd waits for the data.
  FileDescriptor file(OpenRetrying(native, O_RDONLY | O_NONBLOCK));
  if (file.get() < 0) RaiseOpenError(errno, path);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) RaiseErrno(errno, path);
  if (S_ISDIR(info.st_mode)) RaiseFileError(automation::errors::PathFileAccessError, path);
  regular_ = S_ISREG(info.st_mode);
  size_ = regular_ ? static_cast<size_t>(info.st_size) : 0;
  fd_ = file.release();
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InputFile::ReadAt(char* data, size_t bytes, size_t offset) {
  size_t filled = 0;
  while (filled < bytes) {
    const ssize_t count = ::pread(fd_, data + filled, bytes - filled, static_cast<off_t>(offset + filled));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RaiseErrno(errno, path_);
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  return filled;
}

FileBytes InputFile::ReadAll(size_t threads) { return ReadToEnd(fd_, size_, path_, !regular_, threads); }

FileBytes ReadBytes(TextView path, size_t threads) { return InputFile(path).ReadAll(threads); }

Text ReadFile(TextView path) { return automation::DecodeAnsi(ReadBytes(path)); }

Text SpelledPath(TextView path) {
  Text forward(path);
  std::replace(forward.begin(), forward.end(), u'\\', u'/');
  return forward;
}

std::string NativePath(TextView path) { return automation::ToUtf8(SpelledPath(path)); }

}  // namespace vindral::files
