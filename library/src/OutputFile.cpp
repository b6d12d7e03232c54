#include "vindral/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "FileErrors.h"
#include "FileHelpers.h"
#include "automation/CodePage.h"
#include "automation/Error.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

struct Target {
  std::string native;  // the file that is replaced, symbolic links resolved
  std::string folder;
  std::string name;
  bool exists = false;
  struct stat info {};
};

std::string ResolveLinks(const std::string& native) {
  struct stat info;
  if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return native;
  char resolved[PATH_MAX];
  return ::realpath(native.c_str(), resolved) ? std::string(resolved) : native;
}

Target Locate(TextView path) {
  if (path.empty()) files::RaiseFileError(automation::errors::PathFileAccessError, path);
  Target target;
  target.native = ResolveLinks(files::NativePath(path));
  const size_t slash = target.native.rfind('/');
  target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.native.substr(0, slash);
  target.name = slash == std::string::npos ? target.native : target.native.substr(slash + 1);
  if (target.name.empty()) files::RaiseFileError(automation::errors::PathFileAccessError, path);
  if (::stat(target.native.c_str(), &target.info) == 0) {
    target.exists = true;
  } else if (errno != ENOENT) {
    files::RaiseErrno(errno, path);
  }
  return target;
}

void RefuseUnwritable(const Target& target, TextView path, std::span<const Text> inputs) {
  if (!target.exists) return;
  if (S_ISDIR(target.info.st_mode)) files::RaiseFileError(automation::errors::PathFileAccessError, path);
  for (const Text& input : inputs) {
    if (IsSameFile(path, input)) {
      automation::Raise(automation::errors::PathFileAccessError, u"Output would overwrite its input: " + Text(path));
    }
  }
  if (::access(target.native.c_str(), W_OK) != 0) files::RaiseErrno(errno, path);
}

// A temporary file beside the target, removed again unless it was renamed over the target.
class TemporaryFile {
 public:
  TemporaryFile(const Target& target, TextView path) : path_(path) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      native_ = target.folder + "/." + target.name + ".tmp" + std::to_string(::getpid()) + "-" +
                std::to_string(counter++);
      fd_ = ::open(native_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) files::RaiseErrno(errno, path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(native_.c_str());
  }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) files::RaiseErrno(errno, path_);
      bytes.remove_prefix(static_cast<size_t>(count));
    }
  }

  void KeepPermissions(const Target& target) {
    if (target.exists) ::fchmod(fd_, target.info.st_mode & 07777);
  }

  // Flushes, closes and renames over the target.
  void Commit(const Target& target) {
    if (::fsync(fd_) != 0) files::RaiseErrno(errno, path_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) files::RaiseErrno(errno, path_);
    if (::rename(native_.c_str(), target.native.c_str()) != 0) files::RaiseErrno(errno, path_);
    committed_ = true;
    SyncFolder(target.folder);
  }

 private:
  // Makes the rename itself durable; a folder that cannot be synced is no failure of the write.
  static void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  TextView path_;
  std::string native_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

bool IsSameFile(TextView a, TextView b) {
  struct stat first;
  struct stat second;
  if (::stat(files::NativePath(a).c_str(), &first) != 0) return false;
  if (::stat(files::NativePath(b).c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void WriteFileAtomically(TextView path, std::string_view bytes, std::span<const Text> inputs) {
  const Target target = Locate(path);
  RefuseUnwritable(target, path, inputs);
  TemporaryFile temporary(target, path);
  temporary.Write(bytes);
  temporary.KeepPermissions(target);
  temporary.Commit(target);
}

void WriteOutputFile(TextView path, TextView document, std::span<const Text> inputs) {
  WriteFileAtomically(path, automation::EncodeAnsi(document), inputs);
}

}  // namespace vindral
