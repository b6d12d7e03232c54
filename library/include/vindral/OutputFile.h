#pragma once
// Output files written so that a failed or killed run never leaves a truncated file, loses the old
// one or leaves a temporary file behind for good.
//
//   const OutputEncoding encoding("windows-1251");  // default UTF-8; error 5 for an unknown name
//   const FileSet inputs(inputPaths);               // the files no output may replace
//   WriteOutputFile(u"out/Module1.htm", document, inputs, encoding);
//
// Paths use "\" or "/". Failures raise the numbered file errors with the path in the description:
// 75 when the path is a folder or one of the inputs, 70 for a write-protected file or folder, 76 for
// a missing folder, 61 when the disk (or the file-size limit) is full; the old file is then unchanged.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "automation/Text.h"

namespace vindral {

// How a document becomes bytes: UTF-8 without a byte-order mark, or a code page by any name ICU
// knows, where a character the code page lacks is written as "&#N;". A lone surrogate half is
// written as U+FFFD.
class OutputEncoding {
 public:
  OutputEncoding() = default;
  explicit OutputEncoding(std::string_view codePage);  // empty: UTF-8; error 5 for an unknown name

  const std::string& CodePage() const noexcept { return codePage_; }
  // Hands `sink` the bytes of `document` in pieces of at most 64 KiB.
  void Encode(automation::TextView document, const std::function<void(std::string_view)>& sink) const;
  // All bytes at once, for short texts.
  std::string Encoded(automation::TextView document) const;

 private:
  std::string codePage_;
};

// Files known by identity (device and inode), so that other spellings and links of a path count.
// Adding and asking stat the path once each.
class FileSet {
 public:
  FileSet() = default;
  explicit FileSet(std::span<const automation::Text> paths);

  void Add(automation::TextView path);  // a path that names no file adds nothing
  bool Holds(automation::TextView path) const;
  bool Holds(uint64_t device, uint64_t inode) const;

 private:
  struct Identity {
    uint64_t device;
    uint64_t inode;
    bool operator==(const Identity&) const = default;
  };
  struct IdentityHash {
    size_t operator()(const Identity& identity) const noexcept;
  };
  std::unordered_set<Identity, IdentityHash> files_;
};

// Hands a document's bytes on, one piece at a time.
using ByteWriter = std::function<void(std::string_view)>;
// Hands several pieces on at once, in order: a file takes them in one write. A large file may
// still be writing the pieces of the last kGatheredCallsPending calls when a call returns: the
// caller keeps them as they are until it has made that many more calls, or calls the writer or
// the gatherer with no pieces, which wait for them all (a call with no pieces only waits).
using ByteGatherer = std::function<void(std::span<const std::string_view>)>;
// With two, the file's writer goes on to the next call's pieces as soon as it has written one's.
inline constexpr size_t kGatheredCallsPending = 2;

// Writes to `path` what `produce` hands the writer it is given. A regular file is replaced
// atomically: the bytes go to an unnamed temporary file in the same folder (a hidden named one
// where the file system has none), which is flushed to disk and renamed over the target, keeping
// its permissions; temporary files that a killed earlier run left there are removed. A symbolic
// link is followed (also one whose target is missing) and its target replaced; a device or FIFO
// is written through as it is.
void WriteFileAtomically(automation::TextView path, const std::function<void(const ByteWriter&)>& produce,
                         const FileSet& inputs);
// The same, `produce` given a gatherer as well, for the pieces it has at hand together.
void WriteFileAtomically(automation::TextView path,
                         const std::function<void(const ByteWriter&, const ByteGatherer&)>& produce,
                         const FileSet& inputs);
// Whether WriteFileAtomically replaces `path` (a regular file, or none yet) rather than writing
// through: only then may `produce` fail after handing on some bytes and lose none.
bool IsReplacedAtomically(automation::TextView path);
void WriteFileAtomically(automation::TextView path, std::string_view bytes,
                         std::span<const automation::Text> inputs = {});

// A document written as both programs write it: in `encoding`, no byte-order mark.
void WriteOutputFile(automation::TextView path, automation::TextView document, const FileSet& inputs,
                     const OutputEncoding& encoding = {});
void WriteOutputFile(automation::TextView path, automation::TextView document,
                     std::span<const automation::Text> inputs = {});

// Whether `a` and `b` name one existing file.
bool IsSameFile(automation::TextView a, automation::TextView b);

}  // namespace vindral
