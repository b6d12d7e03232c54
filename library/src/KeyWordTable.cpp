#include "KeyWordTable.h"

#include <new>

#include "automation/Error.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"

namespace vindral {

using automation::Raise;
namespace errors = automation::errors;

namespace {

constexpr size_t kLengthClasses = 32;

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

inline size_t KeyWordTable::ChainOf(const char16_t* text, size_t length) noexcept {
  const size_t lengthClass = length < kLengthClasses ? length : kLengthClasses - 1;
  return lengthClass * 128 + (length ? (text[0] & 127u) : 0);
}

inline const KeyWordTable::Bucket* KeyWordTable::FindBucket(const char16_t* text, size_t length) const noexcept {
  for (int32_t at = chains_[ChainOf(text, length)]; at >= 0;) {
    const Bucket& bucket = buckets_[static_cast<size_t>(at)];
    if (bucket.keyWord.size() == length && SameUnits(bucket.keyWord.data(), text, length)) return &bucket;
    at = bucket.next;
  }
  return nullptr;
}

void KeyWordTable::IndexEntry(const Text& keyWord, int32_t entry) {
  if (chains_.empty()) chains_.assign(kLengthClasses * 128, -1);
  if (const Bucket* found = FindBucket(keyWord.data(), keyWord.size())) {
    const_cast<Bucket*>(found)->entries.push_back(entry);
    return;
  }
  int32_t& chain = chains_[ChainOf(keyWord.data(), keyWord.size())];
  buckets_.push_back(Bucket{keyWord, {entry}, chain});
  chain = static_cast<int32_t>(buckets_.size() - 1);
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
  // a follow character: look up each of those parts as it is reached.
  constexpr size_t kShortWord = 48;
  char16_t shortForm[kShortWord];
  const Bucket* shortCandidates[kShortWord + 1];
  size_t candidateCount = 0;
  if (word.size() <= kShortWord) {
    // Codes below 128 and 160 lower-case by a small table and keep their follow-ness.
    size_t length = 0;
    bool simple = true;
    for (char16_t c : word) {
      if (c < 128) {
        if (kAscii.special[c]) {
          if (c == u',') continue;
          if (const Bucket* bucket = FindBucket(shortForm, length)) shortCandidates[candidateCount++] = bucket;
        }
        c = kAscii.lower[c];
      } else if (c != 160) {
        simple = false;
        break;
      }
      shortForm[length++] = c;
    }
    if (simple) {
      if (const Bucket* bucket = FindBucket(shortForm, length)) shortCandidates[candidateCount++] = bucket;
      return Answer(shortCandidates, candidateCount, index, previous);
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
  return Answer(candidates_.data(), candidates_.size(), index, previous);
}

}  // namespace vindral
