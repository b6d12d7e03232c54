#pragma once
// The library's growable text buffer. Length, Capacity and ChunkSize report the classic fixed-step
// chunk arithmetic (counts kept in bytes, 32-bit, error 6 on overflow); the memory behind it grows
// geometrically, so filling a builder costs amortised O(1) per character whatever the chunk size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "automation/DispatchTable.h"
#include "automation/Text.h"

namespace vindral {

using automation::Text;
using automation::TextView;

class StringBuilder : public automation::Dispatchable<StringBuilder> {
 public:
  static constexpr const char16_t* kTypeName = u"StringBuilder";
  static const automation::DispatchTable<StringBuilder>& Table();

  StringBuilder() noexcept = default;
  ~StringBuilder() override;

  // _StringBuilder, in interface order.
  int32_t Length() const noexcept { return lengthBytes_ / 2; }
  int32_t Capacity() const noexcept { return capacityBytes_ / 2; }
  int32_t ChunkSize() const noexcept { return chunkBytes_ / 2; }
  void SetChunkSize(int32_t characters);  // 6 when twice the value overflows, 5 when it is not positive
  Text ToString() const;
  void SetTheString(TextView text);
  void Append(TextView text) {
    // Within the spare room: one move, no checks beyond the room (the common case).
    const size_t length = static_cast<size_t>(Length());
    if (text.size() <= storageChars_ - length &&
        static_cast<int64_t>(text.size()) * 2 <= static_cast<int64_t>(capacityBytes_) - lengthBytes_) {
      if (text.empty()) return;
      std::memcpy(data_ + length, text.data(), text.size() * sizeof(char16_t));
      lengthBytes_ += static_cast<int32_t>(text.size() * 2);
      return;
    }
    AppendGrowing(text);
  }
  void AppendByVal(Text text);
  void Insert(int32_t index, TextView text);  // 9 when index is negative or past Length
  void InsertByVal(int32_t index, Text text);
  void Remove(int32_t index, int32_t length);  // 9 when the range leaves the text
  // Position (from 1) of `toFind` at or after `start`, 0 when absent; compare 0 binary, 1 or 2 text.
  int32_t Find(TextView toFind, int32_t start = 1, int32_t compare = 1) const;
  void HeapMinimize();

  // In-process fast path, not part of _StringBuilder: the text without a copy. Valid until the
  // next change of the builder.
  TextView View() const noexcept { return TextView(data_, static_cast<size_t>(Length())); }
  // In-process fast path: room for `characters` units past the text, to be filled and then taken
  // in with CommitAppend, which counts them as one Append would. Valid until the next change.
  char16_t* AppendRoom(size_t characters) {
    const size_t length = static_cast<size_t>(Length());
    if (storageChars_ - length < characters) EnsureStorage(length + characters, length);
    return data_ + length;
  }
  // The same for a room filled in turns: the first `kept` units written at an earlier room, not
  // yet taken in, stay in front of the new one.
  char16_t* AppendRoom(size_t characters, size_t kept) {
    const size_t length = static_cast<size_t>(Length());
    if (storageChars_ - length < characters) EnsureStorage(length + characters, length + kept);
    return data_ + length;
  }
  // Takes in the first `characters` units written at AppendRoom (no more than it made room for).
  void CommitAppend(size_t characters) {
    if (characters <= static_cast<size_t>(capacityBytes_ - lengthBytes_) / 2) {
      lengthBytes_ += static_cast<int32_t>(characters * 2);
      return;
    }
    CommitGrowing(characters);
  }

 private:
  void AppendGrowing(TextView text);
  void CommitGrowing(size_t characters);
  // Makes the real storage hold at least `characters` units, keeping its first `kept` (the text,
  // or more).
  void EnsureStorage(size_t characters, size_t kept);
  // Makes the real storage hold `characters` units, keeping its first `kept`.
  void ResizeStorage(size_t characters, size_t kept);
  void ReleaseStorage() noexcept;

  char16_t* data_ = nullptr;
  size_t storageChars_ = 0;      // real allocation, independent of the reported capacity
  int32_t chunkBytes_ = 8192;
  int32_t lengthBytes_ = 0;
  int32_t capacityBytes_ = 0;
};

}  // namespace vindral
