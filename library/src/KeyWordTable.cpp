#include "KeyWordTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "automation/Error.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"

namespace vindral {

using automation::Raise;
namespace errors = automation::errors;

namespace {


// Codes below 128: their lower case, and whether the lookup must stop at them (comma, follow).
struct AsciiClass {
  char16_t lower[128];
  bool special[128];
};
constexpr AsciiClass MakeAsciiClass() {
  AsciiClass table{};
  for (char16_t c = 0; c < 128; ++c) {
    table.lower[c] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    table.special[c] = c == u',' || IsFollow(c);
  }
  return table;
}
constexpr AsciiClass kAscii = MakeAsciiClass();

// Keywords are short: a plain loop beats a library call.
inline bool SameUnits(const char16_t* a, const char16_t* b, size_t length) noexcept {
  for (size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

uint8_t ProcedureFlagOf(TextView keyWord) noexcept {
  if (keyWord == u"function") return kProcFunction;
  if (keyWord == u"sub") return kProcSub;
  if (keyWord == u"property") return kProcProperty;
  if (keyWord == u"exit") return kProcExit;
  if (keyWord == u"end") return kProcEnd;
  return 0;
}

const uint64_t* KeyWordTable::NoBit() noexcept {
  static constexpr uint64_t kNone[kFilterWords] = {};
  return kNone;
}

KeyWordTable::KeyWordTable() = default;
KeyWordTable::~KeyWordTable() = default;

void KeyWordTable::Add(Text code, std::vector<Variant> only) {
  automation::LowerInPlaceKeepingAsciiApart(code);
  try {
    EntryInfo info;
    info.procedureFlag = ProcedureFlagOf(code);
    info.context.reserve(only.size());
    for (const Variant& value : only) {
      ContextElement element;
      if (value.IsArray() || value.IsObject()) {
        element.error = errors::TypeMismatch;
      } else {
        try {
          element.lowered = value.ToText();
          automation::LowerInPlaceKeepingAsciiApart(element.lowered);
        } catch (const automation::Error& e) {
          element.error = e.Number();  // raised when the lookup reaches the element
        }
      }
      info.context.push_back(std::move(element));
    }
    Variant onlyValue = only.empty() ? Variant() : Variant(automation::SafeArray::FromValues(std::move(only)));

    // Every step that can fail comes before the first change, so a failure leaves the table as it was.
    if (entries_.size() == entries_.capacity() || infos_.size() == infos_.capacity()) {
      const size_t grown = entries_.empty() ? 16 : entries_.size() * 2;
      entries_.reserve(grown);
      infos_.reserve(grown);
    }
    const int32_t index = Count();
    IndexEntry(code, index, info);
    entries_.push_back(KeyWordEntry{std::move(code), std::move(onlyValue)});
    infos_.push_back(std::move(info));
  } catch (const std::bad_alloc&) {
    Raise(errors::OutOfMemory);
  }
}

inline size_t KeyWordTable::ChainOf(const char16_t* text, size_t length) noexcept {
  return ChainIndex(length, length ? text[0] : 0);
}

inline const KeyWordTable::Bucket* KeyWordTable::FindBucket(const char16_t* text, size_t length) const noexcept {
  for (int32_t at = chains_[ChainOf(text, length)]; at >= 0;) {
    const Bucket& bucket = buckets_[static_cast<size_t>(at)];
    if (bucket.keyWord.size() == length && SameUnits(bucket.keyWord.data(), text, length)) return &bucket;
    at = bucket.next;
  }
  return nullptr;
}

void KeyWordTable::IndexEntry(const Text& keyWord, int32_t entry, const EntryInfo& info) {
  if (chains_.empty()) {
    filter_.assign(kLengthClasses * 128 * 32 / 64, 0);
    chains_.assign(kLengthClasses * 128, -1);
  }
  if (const Bucket* found = FindBucket(keyWord.data(), keyWord.size())) {
    const_cast<Bucket*>(found)->entries.push_back(entry);
    return;
  }
  int32_t& chain = chains_[ChainOf(keyWord.data(), keyWord.size())];
  Bucket bucket{keyWord, {entry}, chain};
  bucket.firstFree = info.context.empty();
  bucket.firstFlag = info.procedureFlag;
  for (size_t i = 0; i < keyWord.size() && i < 8; ++i) bucket.prefix[i] = keyWord[i];
  // At most half the slots in use; the grown table is built before anything changes.
  std::vector<Slot> slots = (buckets_.size() + 1) * 2 > slots_.size() ? GrownSlots() : std::vector<Slot>();
  buckets_.push_back(std::move(bucket));
  chain = static_cast<int32_t>(buckets_.size() - 1);
  if (!slots.empty()) slots_.swap(slots);
  PutInSlots(slots_, chain);
  const size_t n = keyWord.size();
  if (n && IsWordEnd(keyWord[n - 1])) endsWithWordEnd_ = true;
  const size_t bit = ChainIndex(n, n ? keyWord[0] : 0) * 32 + (n ? (keyWord[n - 1] & 31u) : 0);
  filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  if (n == 0) std::fill(filter_.begin(), filter_.begin() + 128 * 32 / 64, ~uint64_t{0});
}

void KeyWordTable::MakeLookupForm(TextView word, Text& form) {
  form.resize(word.size());
  char16_t* out = form.data();
  bool ascii = true;
  for (char16_t c : word) {
    if (c == u',') continue;
    if (c >= 128) ascii = false;
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    *out++ = c;
  }
  form.resize(static_cast<size_t>(out - form.data()));
  if (!ascii) automation::LowerInPlaceKeepingAsciiApart(form);
}

TextView KeyWordTable::LookupForm(TextView word) const {
  MakeLookupForm(word, form_);
  return form_;
}

inline bool KeyWordTable::ContextPasses(const EntryInfo& info, WordPlace& place, bool& previousReady) const {
  if (info.context.empty() || place.Leading()) return true;
  if (!previousReady) {
    const TextView previous = place.Previous();
    previousForm_.assign(previous.substr(0, previous.empty() ? 0 : previous.size() - 1));
    bool ascii = true;
    for (char16_t& c : previousForm_) {
      if (c >= 128) ascii = false;
      else if (static_cast<char16_t>(c - u'A') < 26) c = static_cast<char16_t>(c + 32);
    }
    if (!ascii) automation::LowerInPlaceKeepingAsciiApart(previousForm_);
    previousReady = true;
  }
  for (const ContextElement& element : info.context) {
    if (element.error) Raise(element.error);
    if (element.lowered == previousForm_) return true;
  }
  return false;
}

inline KeyWordTable::Match KeyWordTable::Answer(const Bucket* const* candidates, size_t count,
                                                WordPlace& place) const {
  Match match;
  bool previousReady = false;
  if (count == 0) return match;
  if (count == 1) {
    if (candidates[0]->firstFree) return Match{candidates[0]->entries[0], candidates[0]->firstFlag};
    for (int32_t entry : candidates[0]->entries) {
      const EntryInfo& info = infos_[static_cast<size_t>(entry)];
      match.procedureFlags |= info.procedureFlag;
      if (ContextPasses(info, place, previousReady)) {
        match.entry = entry;
        return match;
      }
    }
    return match;
  }

  // Several keyword texts pass: visit their entries merged in table order, as a scan would.
  cursors_.assign(count, 0);
  for (;;) {
    size_t best = count;
    int32_t bestEntry = 0;
    for (size_t c = 0; c < count; ++c) {
      const std::vector<int32_t>& entries = candidates[c]->entries;
      if (cursors_[c] < entries.size() && (best == count || entries[cursors_[c]] < bestEntry)) {
        best = c;
        bestEntry = entries[cursors_[c]];
      }
    }
    if (best == count) return match;
    ++cursors_[best];
    const EntryInfo& info = infos_[static_cast<size_t>(bestEntry)];
    match.procedureFlags |= info.procedureFlag;
    if (ContextPasses(info, place, previousReady)) {
      match.entry = bestEntry;
      return match;
    }
  }
}

KeyWordTable::Match KeyWordTable::Find(TextView word, int32_t index, TextView previous) const {
  WordPlace place(index, previous);
  return Find(word, place);
}

KeyWordTable::Match KeyWordTable::Find(TextView word, WordPlace& place) const {
  if (chains_.empty()) return Match{};
  if (word.size() <= kShortForm) {
    // One pass builds the lookup form (lowered, commas dropped) in a stack buffer, with a unit in
    // front for the quick test and 8 readable after it, and checks that the word is simple: codes
    // below 128 and 160 only, a follow character at most as its last unit.
    char16_t buffer[1 + kShortForm + 8] = {};
    char16_t* const form = buffer + 1;
    size_t n = 0;
    bool simple = true, commas = false;
    for (size_t i = 0; i < word.size(); ++i) {
      const char16_t c = word[i];
      if (c == u',') {
        commas = true;
        continue;
      }
      simple &= (c < 128 || c == 160) && (i + 1 == word.size() || !IsFollow(c));
      form[n++] = c < 128 ? kAscii.lower[c] : c;
    }
    if (simple && !commas) return FindSimple(word, place);
    if (simple) {
      const unsigned probes = n ? QuickTest(filter_.data(), form, n) : 1;
      return probes ? FindSimplePadded(TextView(form, n), place, probes) : Match{};
    }
  }
  const TextView form = LookupForm(word);
  candidates_.clear();
  for (size_t j = 0; j < form.size(); ++j) {
    if (IsFollow(form[j])) {
      if (const Bucket* bucket = FindBucket(form.data(), j)) candidates_.push_back(bucket);
    }
  }
  if (const Bucket* bucket = FindBucket(form.data(), form.size())) candidates_.push_back(bucket);
  return Answer(candidates_.data(), candidates_.size(), place);
}

int32_t KeyWordTable::LeadingEntry(TextView word) const {
  if (chains_.empty()) return -1;
  // The lookup form in a text of this call's own.
  Text form;
  MakeLookupForm(word, form);
  // Of the keyword texts the form passes, the first entry in table order: each bucket's entries
  // are in table order.
  int32_t first = -1;
  auto consider = [&](const Bucket* bucket) {
    if (bucket && (first < 0 || bucket->entries[0] < first)) first = bucket->entries[0];
  };
  for (size_t j = 0; j < form.size(); ++j)
    if (IsFollow(form[j])) consider(FindBucket(form.data(), j));
  consider(FindBucket(form.data(), form.size()));
  return first;
}

KeyWordTable::Match KeyWordTable::FindWhole(TextView word, WordPlace& place) const {
  if (chains_.empty()) return Match{};
  const TextView form = LookupForm(word);
  const Bucket* const bucket = FindBucket(form.data(), form.size());
  return Answer(&bucket, bucket ? 1 : 0, place);
}

namespace {

// `keyWord` (lower case) equals the first `length` units of `word` lower-cased; `word` holds only
// codes below 128 and 160.
inline bool EqualsLowered(const Text& keyWord, const char16_t* word, size_t length) noexcept {
  if (keyWord.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = word[i] < 128 ? kAscii.lower[word[i]] : word[i];
    if (keyWord[i] != c) return false;
  }
  return true;
}

}  // namespace

const KeyWordTable::Bucket* KeyWordTable::FindLowered(const char16_t* word, size_t length, char16_t first) const noexcept {
  for (int32_t at = chains_[ChainIndex(length, first)]; at >= 0;) {
    const Bucket& bucket = buckets_[static_cast<size_t>(at)];
    if (EqualsLowered(bucket.keyWord, word, length)) return &bucket;
    at = bucket.next;
  }
  return nullptr;
}

KeyWordTable::Match KeyWordTable::FindSimple(TextView word, WordPlace& place) const {
  if (chains_.empty()) return Match{};
  // Without commas the lookup form is the word lower-cased, and a word holds a word-end character
  // only as its last: a keyword passes the text test when it is the whole form, or the form
  // without its last character when that one is a follow character. Two probes, no copy.
  const size_t n = word.size();
  const char16_t first = n == 0 ? 0 : (word[0] < 128 ? kAscii.lower[word[0]] : word[0]);
  const Bucket* candidates[2];
  size_t count = 0;
  if (n && IsFollow(word[n - 1])) {
    if (const Bucket* bucket = FindLowered(word.data(), n - 1, first)) candidates[count++] = bucket;
  }
  if (const Bucket* bucket = FindLowered(word.data(), n, first)) candidates[count++] = bucket;
  return Answer(candidates, count, place);
}

bool KeyWordTable::MayMatchSingleEnd() const noexcept {
  if (chains_.empty()) return false;
  for (char16_t c = 0; c <= 160; ++c) {
    if (!IsWordEnd(c) || (c >= 128 && c != 160)) continue;
    const char16_t word[2] = {0, c};  // QuickTest reads the unit in front
    if (QuickTest(filter_.data(), word + 1, 1)) return true;
  }
  return false;
}

void KeyWordTable::PutInSlots(std::vector<Slot>& slots, int32_t bucket) const noexcept {
  const Bucket& b = buckets_[static_cast<size_t>(bucket)];
  const size_t mask = slots.size() - 1;
  size_t at = HashOf(b.prefix, b.keyWord.size(), mask);
  while (slots[at].bucket >= 0) at = (at + 1) & mask;
  Slot& slot = slots[at];
  std::memcpy(slot.prefix, b.prefix, sizeof(slot.prefix));
  slot.length = static_cast<uint32_t>(b.keyWord.size());
  slot.bucket = bucket;
  slot.freeEntry = b.firstFree ? b.entries[0] : -1;
  slot.freeFlag = b.firstFlag;
}

std::vector<KeyWordTable::Slot> KeyWordTable::GrownSlots() const {
  std::vector<Slot> slots(slots_.empty() ? 64 : slots_.size() * 2);
  for (size_t b = 0; b < buckets_.size(); ++b) PutInSlots(slots, static_cast<int32_t>(b));
  return slots;
}

KeyWordTable::Match KeyWordTable::FindSimplePadded(TextView word, WordPlace& place, unsigned probes) const {
  if (slots_.empty()) return Match{};
  const size_t n = word.size();
  char16_t lowered[8];
  LowerPrefix(word.data(), lowered);
  const Slot* found[2];
  size_t count = 0;
  if (probes & 2) {
    if (const Slot* slot = FindLoweredPadded(lowered, word.data(), n - 1)) found[count++] = slot;
  }
  if (probes & 1) {
    if (const Slot* slot = FindLoweredPadded(lowered, word.data(), n)) found[count++] = slot;
  }
  if (count == 1 && found[0]->freeEntry >= 0) return Match{found[0]->freeEntry, found[0]->freeFlag};
  const Bucket* candidates[2];
  for (size_t k = 0; k < count; ++k) candidates[k] = &buckets_[static_cast<size_t>(found[k]->bucket)];
  return Answer(candidates, count, place);
}

}  // namespace vindral
