#include "KeyWordTable.h"

#include <new>

#include "automation/Error.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"

namespace vindral {

using automation::Raise;
namespace errors = automation::errors;

namespace {

constexpr uint64_t kHashSeed = 0xcbf29ce484222325ull;

size_t SlotOf(uint64_t hash, size_t mask) noexcept { return static_cast<size_t>(hash ^ (hash >> 31)) & mask; }
inline uint64_t HashStep(uint64_t hash, char16_t c) noexcept { return (hash ^ c) * 0x100000001b3ull; }

}  // namespace

uint8_t ProcedureFlagOf(TextView keyWord) noexcept {
  if (keyWord == u"function") return kProcFunction;
  if (keyWord == u"sub") return kProcSub;
  if (keyWord == u"property") return kProcProperty;
  if (keyWord == u"exit") return kProcExit;
  if (keyWord == u"end") return kProcEnd;
  return 0;
}

KeyWordTable::KeyWordTable() = default;
KeyWordTable::~KeyWordTable() = default;

void KeyWordTable::Add(Text code, std::vector<Variant> only) {
  automation::LowerInPlace(code);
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
          automation::LowerInPlace(element.lowered);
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
    IndexEntry(code, index);
    entries_.push_back(KeyWordEntry{std::move(code), std::move(onlyValue)});
    infos_.push_back(std::move(info));
  } catch (const std::bad_alloc&) {
    Raise(errors::OutOfMemory);
  }
}

inline const KeyWordTable::Bucket* KeyWordTable::FindBucket(const char16_t* text, size_t length,
                                                     uint64_t hash) const noexcept {
  const size_t mask = slots_.size() - 1;
  const TextView key(text, length);
  for (size_t slot = SlotOf(hash, mask);; slot = (slot + 1) & mask) {
    const int32_t at = slots_[slot];
    if (at < 0) return nullptr;
    const Bucket& bucket = buckets_[static_cast<size_t>(at)];
    if (bucket.hash == hash && bucket.keyWord == key) return &bucket;
  }
}

void KeyWordTable::Rehash(size_t slotCount) {
  std::vector<int32_t> slots(slotCount, -1);
  const size_t mask = slotCount - 1;
  for (size_t i = 0; i < buckets_.size(); ++i) {
    size_t slot = SlotOf(buckets_[i].hash, mask);
    while (slots[slot] >= 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<int32_t>(i);
  }
  slots_.swap(slots);
}

void KeyWordTable::IndexEntry(const Text& keyWord, int32_t entry) {
  uint64_t hash = kHashSeed;
  for (char16_t c : keyWord) hash = HashStep(hash, c);
  if (!slots_.empty()) {
    if (const Bucket* found = FindBucket(keyWord.data(), keyWord.size(), hash)) {
      const_cast<Bucket*>(found)->entries.push_back(entry);
      return;
    }
  }
  if ((buckets_.size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
  Bucket bucket{keyWord, hash, {entry}};
  buckets_.push_back(std::move(bucket));
  const size_t mask = slots_.size() - 1;
  size_t slot = SlotOf(hash, mask);
  while (slots_[slot] >= 0) slot = (slot + 1) & mask;
  slots_[slot] = static_cast<int32_t>(buckets_.size() - 1);
}

TextView KeyWordTable::LookupForm(TextView word) const {
  form_.resize(word.size());
  char16_t* out = form_.data();
  bool ascii = true;
  for (char16_t c : word) {
    if (c == u',') continue;
    if (c >= 128) ascii = false;
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    *out++ = c;
  }
  form_.resize(static_cast<size_t>(out - form_.data()));
  if (!ascii) automation::LowerInPlace(form_);
  return form_;
}

inline bool KeyWordTable::ContextPasses(const EntryInfo& info, int32_t index, TextView previous,
                                 bool& previousReady) const {
  if (info.context.empty() || index <= 1) return true;
  if (!previousReady) {
    previousForm_.assign(previous.substr(0, previous.empty() ? 0 : previous.size() - 1));
    bool ascii = true;
    for (char16_t& c : previousForm_) {
      if (c >= 128) ascii = false;
      else if (static_cast<char16_t>(c - u'A') < 26) c = static_cast<char16_t>(c + 32);
    }
    if (!ascii) automation::LowerInPlace(previousForm_);
    previousReady = true;
  }
  for (const ContextElement& element : info.context) {
    if (element.error) Raise(element.error);
    if (element.lowered == previousForm_) return true;
  }
  return false;
}

inline KeyWordTable::Match KeyWordTable::Answer(const Bucket* const* candidates, size_t count, int32_t index,
                                                TextView previous) const {
  Match match;
  bool previousReady = false;
  if (count == 0) return match;
  if (count == 1) {
    for (int32_t entry : candidates[0]->entries) {
      const EntryInfo& info = infos_[static_cast<size_t>(entry)];
      match.procedureFlags |= info.procedureFlag;
      if (ContextPasses(info, index, previous, previousReady)) {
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
    if (ContextPasses(info, index, previous, previousReady)) {
      match.entry = bestEntry;
      return match;
    }
  }
}

KeyWordTable::Match KeyWordTable::Find(TextView word, int32_t index, TextView previous) const {
  if (entries_.empty()) Raise(errors::SubscriptOutOfRange);

  // A keyword passes the text test when it is the whole lookup form or the part of it in front of
  // a follow character: look up each of those parts by its hash, taken on the way.
  constexpr size_t kShortWord = 48;
  char16_t shortForm[kShortWord];
  const Bucket* shortCandidates[kShortWord + 1];
  size_t candidateCount = 0;
  if (word.size() <= kShortWord) {
    // Codes below 128 and 160 lower-case without tables and keep their follow-ness.
    size_t length = 0;
    uint64_t hash = kHashSeed;
    bool simple = true;
    for (char16_t c : word) {
      if (c == u',') continue;
      if (c >= 128 && c != 160) {
        simple = false;
        break;
      }
      if (static_cast<char16_t>(c - u'A') < 26) c = static_cast<char16_t>(c + 32);
      if (IsFollow(c)) {
        if (const Bucket* bucket = FindBucket(shortForm, length, hash)) shortCandidates[candidateCount++] = bucket;
      }
      shortForm[length++] = c;
      hash = HashStep(hash, c);
    }
    if (simple) {
      if (const Bucket* bucket = FindBucket(shortForm, length, hash)) shortCandidates[candidateCount++] = bucket;
      return Answer(shortCandidates, candidateCount, index, previous);
    }
  }

  const TextView form = LookupForm(word);
  candidates_.clear();
  uint64_t hash = kHashSeed;
  for (size_t j = 0; j < form.size(); ++j) {
    if (IsFollow(form[j])) {
      if (const Bucket* bucket = FindBucket(form.data(), j, hash)) candidates_.push_back(bucket);
    }
    hash = HashStep(hash, form[j]);
  }
  if (const Bucket* bucket = FindBucket(form.data(), form.size(), hash)) candidates_.push_back(bucket);
  return Answer(candidates_.data(), candidates_.size(), index, previous);
}

}  // namespace vindral
