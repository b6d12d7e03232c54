#pragma once
// The conversion object's keyword table: entries in registration order, and the lookup that the
// line colorizer runs for every word outside a comment. The lookup goes through an index from
// keyword text to entries but answers exactly as a scan of the table in order would.
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "automation/Text.h"
#include "automation/Variant.h"

namespace vindral {

using automation::Text;
using automation::TextView;
using automation::Variant;

struct KeyWordEntry {
  Text KeyWord;  // lower-cased
  Variant Only;  // Empty, or the array of the extra arguments given with the keyword
};

// Procedure keywords a lookup met, as bits.
enum ProcedureFlag : uint8_t {
  kProcFunction = 1,
  kProcSub = 2,
  kProcProperty = 4,
  kProcExit = 8,
  kProcEnd = 16,
};
// The procedure flag of a lower-cased keyword, 0 for any other text.
uint8_t ProcedureFlagOf(TextView keyWord) noexcept;

// Characters that close a word, and the subset that may follow a keyword's text.
constexpr bool IsWordEnd(char16_t c) noexcept {
  return c < 33 || c >= 32768 || c == 160 || c == 46 || c == 40 || c == 41;
}
constexpr bool IsFollow(char16_t c) noexcept { return c < 33 || c >= 32768 || c == 46 || c == 40 || c == 41; }

// Of the codes below 256: the low 7 bits of the lower case of A to Z (others as they are), and
// whether the code is a follow character; for the keyword table's quick test.
struct SimpleTables {
  uint8_t lower[256];
  uint8_t follow[256];
};
constexpr SimpleTables MakeSimpleTables() {
  SimpleTables tables{};
  for (unsigned c = 0; c < 256; ++c) {
    tables.lower[c] = static_cast<uint8_t>((c >= u'A' && c <= u'Z' ? c + 32 : c) & 127u);
    tables.follow[c] = IsFollow(static_cast<char16_t>(c)) ? 1 : 0;
  }
  return tables;
}
static constexpr SimpleTables kSimple = MakeSimpleTables();

// Where a looked-up word stands, for the context test: its index in the line (of which only 0, 1
// or more matters) and the previous word. For a word in a line both come from the units in front
// of it, found only when a context list asks.
class WordPlace {
 public:
  WordPlace(int32_t index, TextView previous) noexcept : index_(index), previous_(previous) {}
  static WordPlace InLine(const char16_t* line, size_t begin) noexcept {
    WordPlace place(begin ? -1 : 0, TextView());
    place.line_ = line;
    place.begin_ = begin;
    return place;
  }
  // The first or second word of its line: no context test applies.
  bool Leading() noexcept {
    Resolve();
    return index_ <= 1;
  }
  TextView Previous() noexcept {
    Resolve();
    return previous_;
  }

 private:
  void Resolve() noexcept {
    if (index_ >= 0) return;
    size_t start = begin_ - 1;  // the previous word's word-end character
    while (start && !IsWordEnd(line_[start - 1])) --start;
    index_ = start ? 2 : 1;
    previous_ = TextView(line_ + start, begin_ - start);
  }

  int32_t index_;  // -1 until found
  TextView previous_;
  const char16_t* line_ = nullptr;
  size_t begin_ = 0;
};

class KeyWordTable {
 public:
  struct Match {
    int32_t entry = -1;        // index of the answering entry, -1 for none
    uint8_t procedureFlags = 0;  // flags of the entries examined that passed the text test
  };

  KeyWordTable();
  ~KeyWordTable();

  // Appends an entry: `code` lower-cased, `only` kept whole (Empty when no value was given).
  void Add(Text code, std::vector<Variant> only);

  int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
  const KeyWordEntry& Entry(int32_t index) const { return entries_[static_cast<size_t>(index)]; }

  // The first entry, in table order, whose keyword matches `word` (as split, case unchanged) and
  // whose context list admits it, given the word's index in its line and the previous word. An
  // empty table answers none. Error 13 when a context element that has no text form is reached.
  Match Find(TextView word, int32_t index, TextView previous) const;
  Match Find(TextView word, WordPlace& place) const;
  // Find(word, 0, {}).entry, the entry a word leading its line gets, which no context test stops:
  // without the table's scratch space, so that several threads may ask one table at once.
  int32_t LeadingEntry(TextView word) const;
  // Find for a word that stands whole, as VB reads it: only an entry for all of it answers, never
  // one for the part before a follow character (a code from 32768 up may be a letter of the word).
  Match FindWhole(TextView word, WordPlace& place) const;

  // For the colorizer's words, as the splitter makes them (a follow character only as the last),
  // of at least one unit, holding only codes below 128 and 160: which of the two texts FindSimple
  // may find a keyword for, as some keyword has its length and first and last letter: bit 0 the
  // whole word, bit 1 the word without a last follow character. 0 when the lookup is sure to
  // answer none and report no procedure flag. Inline, cheap and branch-free, since most words
  // are no keywords.
  // The word must have one readable unit in front of it.
  unsigned MayMatchSimple(const char16_t* word, size_t length) const noexcept {
    return QuickTest(QuickBits(), word, length);
  }
  // MayMatchSimple's test on the bits QuickBits() gives. An empty table passes no word.
  const uint64_t* QuickBits() const noexcept { return chains_.empty() ? NoBit() : filter_.data(); }
  // `word` must have one readable unit in front of it.
  static unsigned QuickTest(const uint64_t* bits, const char16_t* word, size_t length) noexcept {
    const auto n = static_cast<uint32_t>(length < kLengthClasses ? length : kLengthClasses - 1);
    const auto m = static_cast<uint32_t>(length - 1 < kLengthClasses ? length - 1 : kLengthClasses - 1);
    const uint32_t first = uint32_t{kSimple.lower[word[0] & 255]} << 5;
    const char16_t* const end = word + length;
    const unsigned last = end[-1] & 255u;
    // Lower-casing leaves the low 5 bits of a unit as they are.
    const uint32_t whole = n << 12 | first | (last & 31u);
    // For a one-unit word this reads the unit in front (a step back from the end, since
    // `length - 2` would wrap): every bit of length 0 is alike.
    const uint32_t shorter = m << 12 | first | (end[-2] & 31u);
    return static_cast<unsigned>((bits[whole / 64] >> (whole % 64)) & 1) |
           (kSimple.follow[last] & static_cast<unsigned>(bits[shorter / 64] >> (shorter % 64)) & 1u) << 1;
  }
  // Whether a word made of one word-end character (below 128, or 160) may pass the quick test;
  // when not, the colorizer may skip such words unseen, as the lookup is sure to answer none.
  bool MayMatchSingleEnd() const noexcept;
  // Whether some keyword text ends with a word-end character. When none does, a word that ends
  // with one can only match without it, and QuickTestShorter may stand for QuickTest.
  bool SomeKeyWordEndsWithWordEnd() const noexcept { return endsWithWordEnd_; }
  static unsigned QuickTestShorter(const uint64_t* bits, const char16_t* word, size_t length) noexcept {
    const auto m = static_cast<uint32_t>(length - 1 < kLengthClasses ? length - 1 : kLengthClasses - 1);
    const char16_t* const end = word + length;
    const uint32_t shorter = m << 12 | uint32_t{kSimple.lower[word[0] & 255]} << 5 | (end[-2] & 31u);
    return (kSimple.follow[end[-1] & 255] & static_cast<unsigned>(bits[shorter / 64] >> (shorter % 64)) & 1u) << 1;
  }
  // FindSimplePadded with one probe (1 or 2), inline for the colorizer's loop: most lookups end
  // in the slot of the word, or of the word without its last unit.
  Match FindOnePadded(TextView word, WordPlace& place, unsigned probe) const;
  // FindOnePadded(word, place, 1), the place made by `makePlace()` only when a context list asks:
  // most keywords answer from their slot.
  template <class MakePlace>
  Match FindOnePadded(TextView word, MakePlace&& makePlace) const;
  // Find for such a word holding no comma and only codes below 128 and 160: most words.
  Match FindSimple(TextView word, WordPlace& place) const;
  // FindSimple for a word followed by at least 8 readable units, trying the texts `probes` (from
  // MayMatchSimple) names.
  Match FindSimplePadded(TextView word, WordPlace& place, unsigned probes) const;

 private:
  // A context element as the lookup compares it: lower-cased text, or the error it raises.
  struct ContextElement {
    Text lowered;
    int32_t error = 0;
  };
  struct EntryInfo {
    std::vector<ContextElement> context;  // empty when Only is empty
    uint8_t procedureFlag = 0;
  };
  // All entries of one keyword text, in table order, chained with the texts of its length class.
  struct Bucket {
    Text keyWord;
    std::vector<int32_t> entries;
    int32_t next = -1;
    char16_t prefix[8] = {};  // the first 8 units of keyWord, zeros after its end
    bool firstFree = false;   // the first entry has no context list: it answers whenever the text does
    uint8_t firstFlag = 0;    // the procedure flag of the first entry
  };

  static size_t ChainOf(const char16_t* text, size_t length) noexcept;
  static char16_t AsciiLower(char16_t c) noexcept {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  }
  static constexpr size_t kLengthClasses = 32;
  static constexpr size_t kFilterWords = kLengthClasses * 128 * 32 / 64;
  static const uint64_t* NoBit() noexcept;  // a filter with no bit set
  // Words with commas up to this length are looked up without a copy on the heap.
  static constexpr size_t kShortForm = 64;
  // The chain of keywords of `length` units whose first unit, lower-cased, is `first`.
  static size_t ChainIndex(size_t length, char16_t first) noexcept {
    return (length < kLengthClasses ? length : kLengthClasses - 1) * 128 + (length ? (first & 127u) : 0);
  }
  const Bucket* FindBucket(const char16_t* text, size_t length) const noexcept;
  // FindBucket for the first `length` units of `word` lower-cased; `first` is word[0] lower-cased.
  const Bucket* FindLowered(const char16_t* word, size_t length, char16_t first) const noexcept;
  // FindLowered given the first 8 units of the word already lower-cased in `lowered`: one probe
  // of the hash index, answering with the text's slot.
  struct Slot;
  const Slot* FindLoweredPadded(const char16_t* lowered, const char16_t* word, size_t length) const noexcept;
  // The first slot to probe for a keyword text in a slot table of mask + 1 slots, from its length
  // and its first 8 units (zeros past its end) as two 64-bit halves, or as units.
  static size_t HashOf(uint64_t low, uint64_t high, size_t length, size_t mask) noexcept;
  static size_t HashOf(const char16_t* prefix, size_t length, size_t mask) noexcept;
  // The first 8 units at `word` with A to Z lower-cased, into `lowered`.
  static void LowerPrefix(const char16_t* word, char16_t* lowered) noexcept;
  // Masks that keep the first n of 8 units: kKeepLanes + 8 - n.
  static constexpr char16_t kKeepLanes[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  // A bucket's place in the hash index, with the parts of its text the probe compares first, so a
  // probe reads the bucket itself only for texts longer than 8 units.
  // It also answers for a bucket whose first entry has no context list (most lookups), so such
  // a lookup reads no bucket: the table's hot part stays small in the cache.
  struct Slot {
    char16_t prefix[8] = {};
    uint32_t length = 0;
    int32_t bucket = -1;      // -1 for a free slot
    int32_t freeEntry = -1;   // the bucket's first entry when it has no context list, else -1
    uint8_t freeFlag = 0;     // that entry's procedure flag
  };
  // slots_ of twice the size holding every bucket; changes nothing.
  std::vector<Slot> GrownSlots() const;
  void PutInSlots(std::vector<Slot>& slots, int32_t bucket) const noexcept;
  // Files `entry` under `keyWord`; changes nothing when it fails.
  void IndexEntry(const Text& keyWord, int32_t entry, const EntryInfo& info);
  Match Answer(const Bucket* const* candidates, size_t count, WordPlace& place) const;
  bool ContextPasses(const EntryInfo& info, WordPlace& place, bool& previousReady) const;
  // The form a word is looked up in: without commas, in lower case (into form_ for LookupForm).
  static void MakeLookupForm(TextView word, Text& form);
  TextView LookupForm(TextView word) const;

  std::vector<KeyWordEntry> entries_;
  std::vector<EntryInfo> infos_;
  std::vector<Bucket> buckets_;
  std::vector<int32_t> chains_;  // first bucket per length and first character, -1 for none
  std::vector<Slot> slots_;      // open-addressing hash of the bucket texts
  // Whether some keyword text has a length, first and last unit (lower case), in part: a bit per
  // length class, first unit and the low bits of the last. The bits of length 0 are all set when
  // the empty keyword is there, whatever the first and last unit.
  std::vector<uint64_t> filter_;
  bool endsWithWordEnd_ = false;

  // Scratch space reused by every lookup (the table is used from one thread).
  mutable Text form_;
  mutable Text previousForm_;
  mutable std::vector<const Bucket*> candidates_;
  mutable std::vector<size_t> cursors_;
};

// The probe of the colorizer's loop, inline.

inline size_t KeyWordTable::HashOf(uint64_t low, uint64_t high, size_t length, size_t mask) noexcept {
  const uint64_t mixed = (low ^ (high * 0x9E3779B97F4A7C15ull) ^ length) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(mixed >> 32) & mask;
}

inline size_t KeyWordTable::HashOf(const char16_t* prefix, size_t length, size_t mask) noexcept {
  uint64_t low = 0, high = 0;
  std::memcpy(&low, prefix, 8);
  std::memcpy(&high, prefix + 4, 8);
  return HashOf(low, high, length, mask);
}

inline void KeyWordTable::LowerPrefix(const char16_t* word, char16_t* lowered) noexcept {
#if defined(__SSE2__)
  // The constants from memory: the probe runs inside long loops, which would build them anew.
  alignas(16) static constexpr char16_t kBeforeA[8] = {64, 64, 64, 64, 64, 64, 64, 64};
  alignas(16) static constexpr char16_t kAfterZ[8] = {91, 91, 91, 91, 91, 91, 91, 91};
  alignas(16) static constexpr char16_t kCase[8] = {32, 32, 32, 32, 32, 32, 32, 32};
  auto constant = [](const char16_t* units) { return _mm_load_si128(reinterpret_cast<const __m128i*>(units)); };
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word));
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, constant(kBeforeA)), _mm_cmplt_epi16(v, constant(kAfterZ)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lowered), _mm_add_epi16(v, _mm_and_si128(upper, constant(kCase))));
#else
  for (size_t i = 0; i < 8; ++i) lowered[i] = AsciiLower(word[i]);
#endif
}

// Inlined, so the lowered units stay in a register.
[[gnu::always_inline]] inline const KeyWordTable::Slot* KeyWordTable::FindLoweredPadded(
    const char16_t* lowered, const char16_t* word, size_t length) const noexcept {
  const size_t head = length < 8 ? length : 8;
#if defined(__SSE2__)
  const __m128i key = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lowered)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepLanes + 8 - head)));
  const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(key));
  const size_t mask = slots_.size() - 1;
  const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(key, key)));
  const size_t first = HashOf(low, high, length, mask);
#else
  char16_t prefix[8];
  for (size_t i = 0; i < 8; ++i) prefix[i] = lowered[i] & kKeepLanes[8 - head + i];
  const size_t mask = slots_.size() - 1;
  const size_t first = HashOf(prefix, length, mask);
#endif
  for (size_t at = first; slots_[at].bucket >= 0; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length != length) continue;
#if defined(__SSE2__)
    bool equal = _mm_movemask_epi8(_mm_cmpeq_epi16(key, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot.prefix)))) == 0xFFFF;
#else
    bool equal = std::memcmp(prefix, slot.prefix, sizeof(prefix)) == 0;
#endif
    if (!equal) continue;
    if (length > 8) {
      const Bucket& bucket = buckets_[static_cast<size_t>(slot.bucket)];
      for (size_t i = 8; equal && i < length; ++i)
        equal = bucket.keyWord[i] == AsciiLower(word[i]);
    }
    if (equal) return &slot;
  }
  return nullptr;
}

inline KeyWordTable::Match KeyWordTable::FindOnePadded(TextView word, WordPlace& place, unsigned probe) const {
  if (slots_.empty()) return Match{};
  char16_t lowered[8];
  LowerPrefix(word.data(), lowered);
  const Slot* slot = FindLoweredPadded(lowered, word.data(), probe == 2 ? word.size() - 1 : word.size());
  if (!slot) return Match{};
  if (slot->freeEntry >= 0) return Match{slot->freeEntry, slot->freeFlag};
  return FindSimplePadded(word, place, probe);
}

template <class MakePlace>
[[gnu::always_inline]] inline KeyWordTable::Match KeyWordTable::FindOnePadded(TextView word, MakePlace&& makePlace) const {
  if (slots_.empty()) return Match{};
  char16_t lowered[8];
  LowerPrefix(word.data(), lowered);
  const Slot* slot = FindLoweredPadded(lowered, word.data(), word.size());
  if (!slot) return Match{};
  if (slot->freeEntry >= 0) return Match{slot->freeEntry, slot->freeFlag};
  WordPlace place = makePlace();
  return FindSimplePadded(word, place, 1);
}

}  // namespace vindral
