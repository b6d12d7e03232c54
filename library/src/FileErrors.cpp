#include "FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "FileHelpers.h"
#include "automation/Error.h"

namespace vindral::files {

using namespace automation;

namespace {

// What the system said, where the error's standard description leaves it out.
const char16_t* Reason(int errnoValue) {
  switch (errnoValue) {
    case EROFS:
      return u"read-only file system";
    case EPERM:
      return u"operation not permitted";
    case ETXTBSY:
      return u"the file is in use";
    case ENOTDIR:
      return u"a part of the path is not a folder";
    case ENAMETOOLONG:
      return u"name too long";
    case ELOOP:
      return u"too many symbolic links";
    default:
      return nullptr;
  }
}

}  // namespace

bool FolderOfPathExists(TextView path) {
  std::string native = NativePath(path);
  const size_t slash = native.rfind('/');
  native = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  struct stat info;
  return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int32_t FileErrorNumber(int errnoValue) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return errors::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
      return errors::PathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return errors::DiskFull;
    case EMFILE:
    case ENFILE:
      return errors::TooManyFiles;
    case EIO:
    case EPIPE:  // the reader of a pipe went away
      return errors::DeviceIOError;
    case ENXIO:
    case ENODEV:
      return errors::DeviceUnavailable;
    case EEXIST:
      return errors::FileAlreadyExists;
    case EXDEV:
      return errors::CantRenameWithDifferentDrive;
    case ENOMEM:
      return errors::OutOfMemory;
    default:
      return errors::PathFileAccessError;
  }
}

void RaiseFileError(int32_t number, TextView path) {
  Raise(number, StandardDescription(number) + u": " + (path.empty() ? Text(u"no path was given") : SpelledPath(path)));
}

void RaiseErrno(int errnoValue, TextView path) {
  // A folder that is there but refuses new files (as /proc does) answers "no such file".
  if (errnoValue == ENOENT && !path.empty() && FolderOfPathExists(path)) {
    Raise(errors::PermissionDenied,
          StandardDescription(errors::PermissionDenied) + u": " + SpelledPath(path) + u" (the folder does not accept new files)");
  }
  const int32_t number = FileErrorNumber(errnoValue);
  const char16_t* reason = Reason(errnoValue);
  if (!reason || path.empty()) RaiseFileError(number, path);
  Raise(number, StandardDescription(number) + u": " + SpelledPath(path) + u" (" + reason + u")");
}

}  // namespace vindral::files
