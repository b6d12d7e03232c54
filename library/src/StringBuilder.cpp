#include "vindral/StringBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "automation/Error.h"
#include "automation/Interruption.h"
#include "automation/TextCase.h"

namespace vindral {

using automation::Arguments;
using automation::CheckedAdd;
using automation::CheckedMul;
using automation::Raise;
using automation::Variant;
namespace errors = automation::errors;

namespace {

constexpr int64_t kMaxBytes = std::numeric_limits<int32_t>::max();
constexpr size_t kMinStorage = 64;

// Byte count of a text as a 32-bit count (error 6 past the signed range).
int32_t ByteCount(TextView text) {
  if (text.size() > static_cast<size_t>(kMaxBytes / 2)) Raise(errors::Overflow);
  return static_cast<int32_t>(text.size() * 2);
}

// The capacity reached by adding whole chunks to `capacity` until it holds `needed` bytes, or -1
// when a step leaves the 32-bit range; `lastFitting` then receives the last capacity that fitted.
int64_t GrownCapacity(int32_t capacity, int32_t needed, int32_t chunk, int64_t& lastFitting) {
  const int64_t missing = static_cast<int64_t>(needed) - capacity;
  const int64_t chunks = (missing + chunk - 1) / chunk;
  const int64_t grown = capacity + chunks * chunk;
  if (grown <= kMaxBytes) return grown;
  lastFitting = capacity + ((kMaxBytes - capacity) / chunk) * chunk;
  return -1;
}

// The storage of the largest builder released lately, kept for the next large one to grow into:
// its pages are mapped already, and mapping fresh pages costs more than filling them (a program
// that converts again and again drops one large output as it starts the next).
class SpareStorage {
 public:
  static constexpr size_t kMinChars = size_t{1} << 20;

  static SpareStorage& Instance() {
    static SpareStorage* const spare = new SpareStorage;  // never destroyed: builders may outlive statics
    return *spare;
  }
  // Keeps `data` when it is larger than the block kept; frees the smaller one.
  void Offer(char16_t* data, size_t chars) noexcept {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (chars > chars_) {
        std::swap(data, data_);
        std::swap(chars, chars_);
      }
    }
    std::free(data);
  }
  // The kept block when it holds at least `chars` units, else null.
  char16_t* Take(size_t chars, size_t& taken) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    if (!data_ || chars_ < chars) return nullptr;
    char16_t* data = data_;
    taken = chars_;
    data_ = nullptr;
    chars_ = 0;
    return data;
  }

 private:
  std::mutex lock_;
  char16_t* data_ = nullptr;
  size_t chars_ = 0;
};

}  // namespace

StringBuilder::~StringBuilder() { ReleaseStorage(); }

void StringBuilder::ReleaseStorage() noexcept {
  if (storageChars_ >= SpareStorage::kMinChars)
    SpareStorage::Instance().Offer(data_, storageChars_);
  else
    std::free(data_);
  data_ = nullptr;
  storageChars_ = 0;
}

void StringBuilder::ResizeStorage(size_t characters, size_t kept) {
  // realloc may move the whole old block: when little of it is kept (nothing, in a builder emptied
  // for reuse), a new block and a copy of what is kept spare moving the rest.
  if (data_ && characters > storageChars_ && kept < storageChars_ / 2) {
    auto* moved = static_cast<char16_t*>(std::malloc(characters * sizeof(char16_t)));
    if (!moved) Raise(errors::OutOfMemory);
    if (kept) std::memcpy(moved, data_, kept * sizeof(char16_t));
    std::free(data_);
    data_ = moved;
    storageChars_ = characters;
    return;
  }
  void* grown = std::realloc(data_, characters * sizeof(char16_t));
  if (!grown) Raise(errors::OutOfMemory);
  data_ = static_cast<char16_t*>(grown);
  storageChars_ = characters;
}

void StringBuilder::EnsureStorage(size_t characters, size_t kept) {
  if (characters <= storageChars_) return;
  if (characters >= SpareStorage::kMinChars) {
    size_t taken = 0;
    if (char16_t* spare = SpareStorage::Instance().Take(characters, taken)) {
      if (data_) std::memcpy(spare, data_, kept * sizeof(char16_t));
      ReleaseStorage();
      data_ = spare;
      storageChars_ = taken;
      return;
    }
  }
  const size_t geometric = std::max({characters, storageChars_ + storageChars_ / 2, kMinStorage});
  try {
    ResizeStorage(geometric, kept);
  } catch (const automation::Error&) {
    if (geometric == characters) throw;
    ResizeStorage(characters, kept);
  }
}

void StringBuilder::SetChunkSize(int32_t characters) {
  const int32_t bytes = CheckedMul(characters, 2);
  // A step of zero or less would never reach a larger capacity.
  if (bytes <= 0) Raise(errors::InvalidProcedureCall);
  chunkBytes_ = bytes;
}

Text StringBuilder::ToString() const { return Text(View()); }

void StringBuilder::SetTheString(TextView text) {
  const int32_t n = ByteCount(text);
  if (n == 0) {
    ReleaseStorage();
    lengthBytes_ = capacityBytes_ = 0;
    return;
  }
  // The text may be a view into this builder; keep a copy across reallocation.
  Text own;
  if (data_ && text.data() >= data_ && text.data() < data_ + storageChars_) text = own = Text(text);
  int64_t grown = capacityBytes_;
  if (capacityBytes_ < n) {
    int64_t lastFitting = 0;
    grown = GrownCapacity(capacityBytes_, n, chunkBytes_, lastFitting);
    if (grown < 0) {
      capacityBytes_ = static_cast<int32_t>(lastFitting);  // chunks added before the overflow stay
      Raise(errors::Overflow);
    }
  }
  EnsureStorage(text.size(), static_cast<size_t>(Length()));
  capacityBytes_ = static_cast<int32_t>(grown);
  std::memmove(data_, text.data(), text.size() * sizeof(char16_t));
  lengthBytes_ = n;
}

void StringBuilder::AppendGrowing(TextView text) {
  const int32_t n = ByteCount(text);
  const int32_t newLength = CheckedAdd(lengthBytes_, n);
  if (n == 0) return;
  int64_t grown = capacityBytes_;
  if (newLength > capacityBytes_) {
    int64_t unused = 0;
    grown = GrownCapacity(capacityBytes_, newLength, chunkBytes_, unused);
    if (grown < 0) Raise(errors::Overflow);  // Append computes the capacity first: nothing changed
  }
  const size_t oldLength = static_cast<size_t>(Length());
  if (data_ && text.data() >= data_ && text.data() < data_ + storageChars_) {
    const size_t offset = static_cast<size_t>(text.data() - data_);
    EnsureStorage(static_cast<size_t>(newLength / 2), oldLength);
    text = TextView(data_ + offset, text.size());
  } else {
    EnsureStorage(static_cast<size_t>(newLength / 2), oldLength);
  }
  capacityBytes_ = static_cast<int32_t>(grown);
  std::memmove(data_ + oldLength, text.data(), text.size() * sizeof(char16_t));
  lengthBytes_ = newLength;
}

void StringBuilder::CommitGrowing(size_t characters) {
  if (characters > static_cast<size_t>(kMaxBytes / 2)) Raise(errors::Overflow);
  const int32_t newLength = CheckedAdd(lengthBytes_, static_cast<int32_t>(characters * 2));
  int64_t grown = capacityBytes_;
  if (newLength > capacityBytes_) {
    int64_t unused = 0;
    grown = GrownCapacity(capacityBytes_, newLength, chunkBytes_, unused);
    if (grown < 0) Raise(errors::Overflow);
  }
  capacityBytes_ = static_cast<int32_t>(grown);
  lengthBytes_ = newLength;
}

void StringBuilder::AppendByVal(Text text) { Append(text); }

void StringBuilder::Insert(int32_t index, TextView text) {
  const int32_t p = CheckedMul(index, 2);
  if (p < 0 || p > lengthBytes_) Raise(errors::SubscriptOutOfRange);
  const int32_t n = ByteCount(text);
  const int32_t newLength = CheckedAdd(lengthBytes_, n);
  if (n == 0) return;
  Text own;
  if (data_ && text.data() >= data_ && text.data() < data_ + storageChars_) text = own = Text(text);
  int64_t grown = capacityBytes_;
  if (newLength > capacityBytes_) {
    int64_t lastFitting = 0;
    grown = GrownCapacity(capacityBytes_, newLength, chunkBytes_, lastFitting);
    if (grown < 0) {
      capacityBytes_ = static_cast<int32_t>(lastFitting);
      Raise(errors::Overflow);
    }
  }
  EnsureStorage(static_cast<size_t>(newLength / 2), static_cast<size_t>(Length()));
  capacityBytes_ = static_cast<int32_t>(grown);
  const size_t at = static_cast<size_t>(index);
  std::memmove(data_ + at + text.size(), data_ + at, (static_cast<size_t>(Length()) - at) * sizeof(char16_t));
  std::memcpy(data_ + at, text.data(), text.size() * sizeof(char16_t));
  lengthBytes_ = newLength;
}

void StringBuilder::InsertByVal(int32_t index, Text text) { Insert(index, text); }

void StringBuilder::Remove(int32_t index, int32_t length) {
  const int32_t p = CheckedMul(index, 2);
  if (p < 0 || p > lengthBytes_) Raise(errors::SubscriptOutOfRange);
  const int32_t q = CheckedMul(CheckedAdd(index, length), 2);
  if (length < 0 || q > lengthBytes_) Raise(errors::SubscriptOutOfRange);
  if (length == 0) return;
  const size_t from = static_cast<size_t>(index) + static_cast<size_t>(length);
  std::memmove(data_ + index, data_ + from, (static_cast<size_t>(Length()) - from) * sizeof(char16_t));
  lengthBytes_ -= q - p;
}

int32_t StringBuilder::Find(TextView toFind, int32_t start, int32_t compare) const {
  if (compare < 0 || compare > 2) Raise(errors::InvalidProcedureCall);
  const int32_t length = Length();
  const int32_t from = std::max(start, 1);
  if (length == 0 || from > length) return 0;
  if (toFind.empty()) return from;
  const TextView text = View();
  // A search can take as long as the text times the searched text: it goes a stretch of start
  // positions at a time, and between stretches the caller's time limit may stop it. A match
  // (folding may pair one unit with two) ends within twice the searched text's length.
  const size_t stretch = std::max<size_t>(size_t{1} << 16, (size_t{1} << 24) / toFind.size());
  for (size_t pos = static_cast<size_t>(from - 1); pos < text.size();) {
    const size_t stretchEnd = std::min(text.size(), pos + stretch);
    const TextView window = text.substr(0, std::min(text.size(), stretchEnd + 2 * toFind.size()));
    const size_t at = compare == 0 ? window.find(toFind, pos) : automation::FindNoCase(window, toFind, pos);
    if (at != TextView::npos && at < stretchEnd) return static_cast<int32_t>(at + 1);
    pos = stretchEnd;
    if (pos < text.size()) automation::CheckInterruption();
  }
  return 0;
}

void StringBuilder::HeapMinimize() {
  const int64_t spare = static_cast<int64_t>(capacityBytes_) - lengthBytes_;
  if (spare > chunkBytes_) {
    const int64_t chunks = (spare - chunkBytes_ + chunkBytes_ - 1) / chunkBytes_;
    capacityBytes_ = static_cast<int32_t>(capacityBytes_ - chunks * chunkBytes_);
  }
  // The real storage shrinks to the reported capacity too, giving back what geometric growth or a
  // reused block left over.
  const size_t keep = static_cast<size_t>(Capacity());
  if (keep && storageChars_ > keep) {
    try {
      ResizeStorage(keep, static_cast<size_t>(Length()));
    } catch (const automation::Error&) {
      // Failing to shrink loses nothing: the old storage still holds the text.
    }
  }
}

// Dispatch ------------------------------------------------------------------------------------

namespace {

using automation::kInvokeMethod;
using automation::kInvokePropertyGet;
using automation::kInvokePropertyPut;
using Table = automation::DispatchTable<StringBuilder>;

constexpr uint32_t kGet = kInvokePropertyGet | kInvokeMethod;
constexpr uint32_t kCall = kInvokeMethod | kInvokePropertyGet;

}  // namespace

const automation::DispatchTable<StringBuilder>& StringBuilder::Table() {
  static const ::vindral::Table table({
      {u"Length", kGet, 0, 0, [](StringBuilder& s, uint32_t, Arguments) { return Variant(s.Length()); }},
      {u"Capacity", kGet, 0, 0, [](StringBuilder& s, uint32_t, Arguments) { return Variant(s.Capacity()); }},
      {u"ChunkSize", kGet | kInvokePropertyPut, 0, 0,
       [](StringBuilder& s, uint32_t kind, Arguments a) {
         if (!automation::IsPut(kind)) return Variant(s.ChunkSize());
         s.SetChunkSize(automation::PutValue(a).ToLong());
         return Variant();
       }},
      {u"ToString", kGet, 0, 0, [](StringBuilder& s, uint32_t, Arguments) { return Variant(s.ToString()); }},
      {u"TheString", kInvokePropertyPut, 0, 0,
       [](StringBuilder& s, uint32_t, Arguments a) {
         s.SetTheString(automation::PutValue(a).ToText());
         return Variant();
       }},
      {u"Append", kCall, 1, 1,
       [](StringBuilder& s, uint32_t, Arguments a) {
         s.Append(a[0]->ToText());
         return Variant();
       }},
      {u"AppendByVal", kCall, 1, 1,
       [](StringBuilder& s, uint32_t, Arguments a) {
         s.AppendByVal(a[0]->ToText());
         return Variant();
       }},
      {u"Insert", kCall, 2, 2,
       [](StringBuilder& s, uint32_t, Arguments a) {
         s.Insert(a[0]->ToLong(), a[1]->ToText());
         return Variant();
       }},
      {u"InsertByVal", kCall, 2, 2,
       [](StringBuilder& s, uint32_t, Arguments a) {
         s.InsertByVal(a[0]->ToLong(), a[1]->ToText());
         return Variant();
       }},
      {u"Remove", kCall, 2, 2,
       [](StringBuilder& s, uint32_t, Arguments a) {
         s.Remove(a[0]->ToLong(), a[1]->ToLong());
         return Variant();
       }},
      {u"Find", kCall, 1, 3,
       [](StringBuilder& s, uint32_t, Arguments a) {
         const int32_t start = automation::HasArg(a, 1) ? a[1]->ToLong() : 1;
         const int32_t compare = automation::HasArg(a, 2) ? a[2]->ToLong() : 1;
         return Variant(s.Find(a[0]->ToText(), start, compare));
       }},
      {u"HeapMinimize", kCall, 0, 0,
       [](StringBuilder& s, uint32_t, Arguments) {
         s.HeapMinimize();
         return Variant();
       }},
  });
  return table;
}

}  // namespace vindral
