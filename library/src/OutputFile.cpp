#include "vindral/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BackgroundWriteback.h"
#include "FileErrors.h"
#include "FileHelpers.h"
#include "ReplacedFile.h"
#include "SpaceReservation.h"
#include "TextEncoder.h"
#include "WorkBehind.h"
#include "automation/Error.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

// Hidden temporary files are named ".NAME" + kTemporaryMark + "PID-N.tmp", so that a later run can
// tell them, and whether the process that made them is gone, from the name alone.
constexpr std::string_view kTemporaryMark = ".vindral-";
constexpr std::string_view kTemporaryEnd = ".tmp";

struct Target {
  std::string native;  // the file that is written, symbolic links followed
  std::string folder;
  std::string name;
  bool exists = false;
  struct stat info {};
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void WriteAll(int fd, std::string_view bytes, TextView path) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) files::RaiseErrno(errno, path);
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

// WriteAll for several pieces in order, in as few calls as the system takes.
void WriteAllOf(int fd, std::span<const std::string_view> pieces, TextView path) {
  constexpr size_t kMostPieces = 64;  // within any system's IOV_MAX
  iovec vectors[kMostPieces];
  while (!pieces.empty()) {
    size_t count = 0;
    for (; count < std::min(pieces.size(), kMostPieces); ++count)
      vectors[count] = {const_cast<char*>(pieces[count].data()), pieces[count].size()};
    ssize_t written;
    do {
      written = ::writev(fd, vectors, static_cast<int>(count));
    } while (written < 0 && errno == EINTR);
    if (written < 0) files::RaiseErrno(errno, path);
    // A short write leaves the rest of a piece, and the pieces after it.
    auto left = static_cast<size_t>(written);
    while (!pieces.empty() && left >= pieces.front().size()) {
      left -= pieces.front().size();
      pieces = pieces.subspan(1);
    }
    if (left > 0) {
      WriteAll(fd, pieces.front().substr(left), path);
      pieces = pieces.subspan(1);
    }
  }
}

// Where a write to `native` lands when that is no existing file: every symbolic link followed, also
// one whose target is missing, which the write then creates. A loop of links is left to the open.
std::string FollowDanglingLinks(std::string native) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return native;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) return native;
    link.resize(static_cast<size_t>(length));
    if (!link.starts_with('/')) {
      const size_t slash = native.rfind('/');
      if (slash != std::string::npos) link = native.substr(0, slash + 1) + link;
    }
    native = std::move(link);
  }
  return native;
}

Target Locate(TextView path) {
  if (path.empty()) files::RaiseFileError(automation::errors::PathFileAccessError, path);
  Target target;
  target.native = files::NativePath(path);
  if (::stat(target.native.c_str(), &target.info) == 0) {
    target.exists = true;
    // A regular file is replaced where it really lies; a device or FIFO is opened by the name given,
    // which also serves links such as /dev/stdout that name no file in a folder.
    struct stat link;
    if (S_ISREG(target.info.st_mode) && ::lstat(target.native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(target.native.c_str(), resolved)) target.native = resolved;
    }
  } else if (errno == ENOENT) {
    target.native = FollowDanglingLinks(std::move(target.native));
  } else {
    files::RaiseErrno(errno, path);
  }
  const size_t slash = target.native.rfind('/');
  target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.native.substr(0, slash);
  target.name = slash == std::string::npos ? target.native : target.native.substr(slash + 1);
  if (target.name.empty()) files::RaiseFileError(automation::errors::PathFileAccessError, path);
  return target;
}

void RefuseUnwritable(const Target& target, TextView path, const FileSet& inputs) {
  if (!target.exists) return;
  if (S_ISDIR(target.info.st_mode)) files::RaiseFileError(automation::errors::PathFileAccessError, path);
  if (inputs.Holds(target.info.st_dev, target.info.st_ino)) {
    automation::Raise(automation::errors::PathFileAccessError, u"Output would overwrite its input: " + Text(path));
  }
  if (::access(target.native.c_str(), W_OK) != 0) files::RaiseErrno(errno, path);
}

// Holds back SIGPIPE on this thread while a pipe is written, so that a reader that goes away ends
// the write with an error instead of the whole process (the desktop program with it).
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  ~PipeSignalHeld() {
    // A signal that a broken pipe raised meanwhile is taken here, not delivered once unblocked.
    const timespec none{};
    while (::sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t before_;
};

using GatheringProduce = std::function<void(const ByteWriter&, const ByteGatherer&)>;

// A device or FIFO takes the bytes as they come; replacing it would break what it stands for.
void WriteThrough(const Target& target, TextView path, const GatheringProduce& produce) {
  const int fd = OpenRetrying(target.native, O_WRONLY | O_NOCTTY);
  if (fd < 0) files::RaiseErrno(errno, path);
  const PipeSignalHeld held;
  try {
    produce([&](std::string_view piece) { WriteAll(fd, piece, path); },
            [&](std::span<const std::string_view> pieces) { WriteAllOf(fd, pieces, path); });
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) files::RaiseErrno(errno, path);
}

// The process that made a temporary file of ours, from its name; 0 for any other name.
pid_t TemporaryOwner(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd)) return 0;
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view numbers = name.substr(mark + kTemporaryMark.size(),
                                               name.size() - mark - kTemporaryMark.size() - kTemporaryEnd.size());
  const size_t dash = numbers.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == numbers.size() || dash > 9) return 0;
  pid_t pid = 0;
  for (size_t k = 0; k < numbers.size(); ++k) {
    if (k == dash) continue;
    if (numbers[k] < '0' || numbers[k] > '9') return 0;
    if (k < dash) pid = pid * 10 + (numbers[k] - '0');
  }
  return pid;
}

// Removes the temporary files that killed runs left in `folder`, once per folder and process, so
// that many outputs into one folder cost one listing.
void RemoveLeftovers(const std::string& folder) {
  static std::mutex mutex;
  static std::unordered_set<std::string> cleaned;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!cleaned.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    // A live process, or one that is not ours to ask about, may still be writing its file.
    if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Whether an unnamed file can be given a name at the end: linkat through /proc needs no privilege.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The file an atomic write goes to: unnamed until it is complete, so that a kill leaves nothing;
// where the file system has no unnamed files, a hidden one beside the target, which the next run
// removes should this one be killed.
class TemporaryFile {
 public:
  TemporaryFile(const Target& target, TextView path)
      : target_(target), path_(path), replaced_(target.native, target.info) {
#ifdef O_TMPFILE
    if (CanNameUnnamedFiles()) {
      fd_ = OpenRetrying(target.folder, O_TMPFILE | O_WRONLY, 0666);
      if (fd_ >= 0) {
        Opened();
        return;
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) files::RaiseErrno(errno, path_);
    }
#endif
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      named_ = NewName();
      fd_ = OpenRetrying(named_, O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      named_.clear();
      files::RaiseErrno(errno, path_);
    }
    Opened();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    behind_.reset();
    writeback_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (!named_.empty() && !committed_) ::unlink(named_.c_str());
  }

  void Write(std::string_view bytes) {
    if (behind_) behind_->Wait();
    WriteNow(std::span<const std::string_view>(&bytes, 1));
  }
  // Pieces gathered by the caller: in a large file, written beside the caller, which keeps them
  // for as many calls as are pending (ByteGatherer).
  void Gather(std::span<const std::string_view> pieces) {
    if (!behind_) {
      size_t bytes = 0;
      for (std::string_view piece : pieces) bytes += piece.size();
      if (written_ + bytes < kWrittenBehindFrom) return WriteNow(pieces);
      behind_.emplace(kGatheredCallsPending);
    }
    if (pieces.empty()) return behind_->Wait();
    behind_->Run([this, batch = std::vector<std::string_view>(pieces.begin(), pieces.end())] { WriteNow(batch); });
  }

  // Flushes, names and renames over the target, whose permissions the new file takes.
  void Commit() {
    if (behind_) behind_->Wait();
    if (target_.exists) ::fchmod(fd_, target_.info.st_mode & 07777);
    writeback_->Finish();
    if (::fsync(fd_) != 0) files::RaiseErrno(errno, path_);
    // Freeing the blocks reserved past the end waits for the file's writeback in flight (ext4
    // converts the extents it writes under the same lock): after the flush none is. The folder's
    // flush below makes it durable; were it lost, the file would only keep those blocks.
    space_->Trim(written_);
    if (named_.empty()) LinkIn();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) files::RaiseErrno(errno, path_);
    if (::rename(named_.c_str(), target_.native.c_str()) != 0) files::RaiseErrno(errno, path_);
    committed_ = true;
    replaced_.LetGo();
    SyncFolder(target_.folder);
  }

 private:
  // A file that grows past this takes its gathered pieces on a thread of its own; a small one
  // never costs a thread.
  static constexpr size_t kWrittenBehindFrom = size_t{256} << 10;

  void WriteNow(std::span<const std::string_view> pieces) {
    size_t bytes = 0;
    for (std::string_view piece : pieces) bytes += piece.size();
    space_->Cover(written_ + bytes);
    WriteAllOf(fd_, pieces, path_);
    written_ += bytes;
    writeback_->Written(written_);
  }

  void Opened() {
    writeback_.emplace(fd_);
    space_.emplace(fd_);
  }

  std::string NewName() const {
    static std::atomic<unsigned> counter{0};
    return target_.folder + "/." + target_.name + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + std::string(kTemporaryEnd);
  }

  // A name for the unnamed file, only for the rename that follows: a link cannot replace a file.
  void LinkIn() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = NewName();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named_ = std::move(name);
        return;
      }
      if (errno != EEXIST) break;
    }
    files::RaiseErrno(errno, path_);
  }

  // Makes the rename itself durable; a folder that cannot be synced is no failure of the write.
  static void SyncFolder(const std::string& folder) {
    const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  const Target& target_;
  TextView path_;
  size_t written_ = 0;
  std::string named_;  // empty while the file is unnamed
  ReplacedFile replaced_;
  int fd_ = -1;
  std::optional<BackgroundWriteback> writeback_;  // joined before fd_ is closed
  std::optional<SpaceReservation> space_;
  std::optional<WorkBehind> behind_;  // stopped before writeback_ and fd_ go
  bool committed_ = false;
};

}  // namespace

OutputEncoding::OutputEncoding(std::string_view codePage) : codePage_(codePage) {
  TextEncoder check(codePage_);
}

void OutputEncoding::Encode(TextView document, const std::function<void(std::string_view)>& sink) const {
  TextEncoder(codePage_).Encode(document, sink);
}

std::string OutputEncoding::Encoded(TextView document) const {
  std::string bytes;
  Encode(document, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

size_t FileSet::IdentityHash::operator()(const Identity& identity) const noexcept {
  return std::hash<uint64_t>{}(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device);
}

FileSet::FileSet(std::span<const Text> paths) {
  for (const Text& path : paths) Add(path);
}

void FileSet::Add(TextView path) {
  struct stat info;
  if (::stat(files::NativePath(path).c_str(), &info) == 0) files_.insert({info.st_dev, info.st_ino});
}

bool FileSet::Holds(TextView path) const {
  struct stat info;
  return ::stat(files::NativePath(path).c_str(), &info) == 0 && Holds(info.st_dev, info.st_ino);
}

bool FileSet::Holds(uint64_t device, uint64_t inode) const { return files_.contains({device, inode}); }

bool IsSameFile(TextView a, TextView b) {
  struct stat first;
  struct stat second;
  if (::stat(files::NativePath(a).c_str(), &first) != 0) return false;
  if (::stat(files::NativePath(b).c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void WriteFileAtomically(TextView path, const GatheringProduce& produce, const FileSet& inputs) {
  const Target target = Locate(path);
  RefuseUnwritable(target, path, inputs);
  if (target.exists && !S_ISREG(target.info.st_mode)) return WriteThrough(target, path, produce);
  RemoveLeftovers(target.folder);
  TemporaryFile temporary(target, path);
  produce([&](std::string_view piece) { temporary.Write(piece); },
          [&](std::span<const std::string_view> pieces) { temporary.Gather(pieces); });
  temporary.Commit();
}

void WriteFileAtomically(TextView path, const std::function<void(const ByteWriter&)>& produce,
                         const FileSet& inputs) {
  WriteFileAtomically(path, GatheringProduce([&](const ByteWriter& write, const ByteGatherer&) { produce(write); }),
                      inputs);
}

bool IsReplacedAtomically(TextView path) {
  struct stat info;
  return ::stat(files::NativePath(path).c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

void WriteFileAtomically(TextView path, std::string_view bytes, std::span<const Text> inputs) {
  WriteFileAtomically(path, [&](const ByteWriter& write) { write(bytes); }, FileSet(inputs));
}

void WriteOutputFile(TextView path, TextView document, const FileSet& inputs, const OutputEncoding& encoding) {
  // The encoder is made first, so that an unknown code page fails before anything is written.
  TextEncoder encoder(encoding.CodePage());
  WriteFileAtomically(path, [&](const ByteWriter& write) { encoder.Encode(document, write); }, inputs);
}

void WriteOutputFile(TextView path, TextView document, std::span<const Text> inputs) {
  WriteOutputFile(path, document, FileSet(inputs));
}

}  // namespace vindral
