#pragma once
// The platform's numbered file errors for failed system calls, naming the path in the description.
#include <cstdint>

#include "automation/Text.h"

namespace vindral::files {

// The file error number for an errno value (70 permission denied, 76 path not found, 61 disk full, ...).
int32_t FileErrorNumber(int errnoValue);
// Whether the folder that would hold `path` exists (the working folder for a bare name).
bool FolderOfPathExists(automation::TextView path);
// Raises `number` with "<standard description>: <path>" ("no path was given" for an empty one).
[[noreturn]] void RaiseFileError(int32_t number, automation::TextView path);
// Raises the file error that `errnoValue` stands for, with the system's reason where the number
// does not say it ("Permission denied: x (read-only file system)").
[[noreturn]] void RaiseErrno(int errnoValue, automation::TextView path);

}  // namespace vindral::files
