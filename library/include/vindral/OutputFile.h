#pragma once
// Output files written so that a failed run never leaves a truncated file or loses the old one.
#include <span>
#include <string_view>

#include "automation/Text.h"

namespace vindral {

// Writes `bytes` to `path` ("\" read as "/"): a temporary file in the same folder, flushed to disk
// and renamed over the target, whose permissions it keeps. A symbolic link is written through.
// Raises 75 when `path` is the same file as one of `inputs` (compared by identity, so other
// spellings and hard links count), 70 for a write-protected file or folder, 76 for a missing
// folder, 61 when the disk (or the file-size limit) is full; the old file is then unchanged.
void WriteFileAtomically(automation::TextView path, std::string_view bytes,
                         std::span<const automation::Text> inputs = {});

// A document written as the program writes it: the ANSI code page (EncodeAnsi), no byte-order mark.
void WriteOutputFile(automation::TextView path, automation::TextView document,
                     std::span<const automation::Text> inputs = {});

// Whether `a` and `b` name one existing file.
bool IsSameFile(automation::TextView a, automation::TextView b);

}  // namespace vindral
