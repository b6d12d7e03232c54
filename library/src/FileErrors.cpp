#include "FileErrors.h"

#include <cerrno>

#include "automation/Error.h"

namespace vindral::files {

using namespace automation;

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
  Raise(number, StandardDescription(number) + u": " + Text(path));
}

void RaiseErrno(int errnoValue, TextView path) { RaiseFileError(FileErrorNumber(errnoValue), path); }

}  // namespace vindral::files
