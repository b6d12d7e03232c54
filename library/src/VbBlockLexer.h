#pragma once
// VbLineLexer's reading of a line from bit masks of the units' classes, for the lines that most
// sources are made of:
//
//   VbLineMasks masks;
//   const size_t n = ClassifyLine<scan::BaselineScan>(p, readable, masks);  // or scan::Avx2Scan
//   if (n != VbLineMasks::kNoLine) VbBlockLexer(dialect).Lex(p, n, masks, state, onToken);
//
// ClassifyLine reads the units from `p` a vector block at a time up to the first CR and sorts them
// into masks of 64 units a word; the rare codes from 127 up are sorted one at a time. It answers
// kNoLine for a line it leaves to VbLineLexer: one of kUnits units or more, a CR that no LF
// follows, or an end less than scan::kCopyOverrun units before p[readable]. A long line goes into
// VbLongLineMasks, which take lines of any length (their storage may raise std::bad_alloc as it
// grows). The block lexer gives the tokens and the state that VbLineLexer::Lex gives for the same
// line, but steps from name to name by bit scans where the plain lexer asks every unit its class;
// between two names it reads only the last unit that is no blank, which decides what a name after
// it is. It neither allocates nor raises.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CharacterScan.h"
#include "VbLineLexer.h"

namespace vindral {

// The queries of a line's class masks (below), the same for masks of any capacity.
template <class Masks>
struct VbMaskQueries {
  static constexpr size_t kNoLine = ~size_t{0};

  bool Has(const uint64_t* mask, size_t i) const noexcept {
    return (i >> 6) < Self().words && ((mask[i >> 6] >> (i & 63)) & 1);
  }
  // The first position from `i` on whose bit is set; kNoLine when none.
  size_t Next(const uint64_t* mask, size_t i) const noexcept {
    size_t w = i >> 6;
    const size_t words = Self().words;
    if (w >= words) return kNoLine;
    uint64_t bits = mask[w] & (~uint64_t{0} << (i & 63));
    while (!bits) {
      if (++w == words) return kNoLine;
      bits = mask[w];
    }
    return (w << 6) | static_cast<size_t>(__builtin_ctzll(bits));
  }
  // Whether a bit of [from, to) is set (from < to, both within the line or at its end).
  bool AnyIn(const uint64_t* mask, size_t from, size_t to) const noexcept {
    const size_t first = from >> 6, last = (to - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (from & 63), tail = ~uint64_t{0} >> (63 - ((to - 1) & 63));
    if (first == last) return mask[first] & head & tail;
    if (mask[first] & head) return true;
    for (size_t w = first + 1; w < last; ++w)
      if (mask[w]) return true;
    return mask[last] & tail;
  }
  // The end of the run of names that holds `i`.
  size_t NameEnd(size_t i) const noexcept {
    const uint64_t* const name = Self().name;
    size_t w = i >> 6;
    if (const uint64_t rest = ~name[w] >> (i & 63)) return i + static_cast<size_t>(__builtin_ctzll(rest));
    while (name[++w] == ~uint64_t{0}) {
    }
    return (w << 6) | static_cast<size_t>(__builtin_ctzll(~name[w]));
  }
  // The last position in [from, to) that is no blank; kNoLine when none.
  size_t LastNonBlank(size_t from, size_t to) const noexcept {
    if (from >= to) return kNoLine;
    const uint64_t* const nonBlank = Self().nonBlank;
    size_t w = (to - 1) >> 6;
    const size_t fromWord = from >> 6;
    uint64_t bits = nonBlank[w] & (~uint64_t{0} >> (63 - ((to - 1) & 63)));
    for (;;) {
      if (w == fromWord) bits &= ~uint64_t{0} << (from & 63);
      if (bits) return (w << 6) | (63 - static_cast<size_t>(__builtin_clzll(bits)));
      if (w == fromWord) return kNoLine;
      bits = nonBlank[--w];
    }
  }

 private:
  const Masks& Self() const noexcept { return static_cast<const Masks&>(*this); }
};

// A line's classes, a bit per unit (bit i % 64 of word i / 64), none set from the line end on.
struct VbLineMasks : VbMaskQueries<VbLineMasks> {
  static constexpr size_t kWords = 8;
  static constexpr size_t kUnits = kWords * 64;  // lines shorter than this, the CR included

  uint64_t name[kWords];      // A to Z, a to z, 0 to 9, "_"
  uint64_t nonBlank[kWords];  // codes from 33 up
  uint64_t quote[kWords];     // '"'
  uint64_t events[kWords];    // where the walk stops: the first unit of a run of names, '"', "'", "["
  uint64_t escape[kWords];    // what the standard escaping rewrites: tab, "&", "<", ">", 128 to 32767
  uint64_t high[kWords];      // codes from 127 up (written only when anyWide)
  size_t words;               // words in use
  bool anyWide;               // a unit of the line is from 127 up: its walk asks after such codes

  void MakeRoom(size_t) noexcept {}
};

// The same for a line of any length, its words in storage of its own that grows with the longest
// line it took; a line that VbLineMasks holds is read faster through those.
struct VbLongLineMasks : VbMaskQueries<VbLongLineMasks> {
  static constexpr size_t kUnits = ~size_t{0} >> 1;

  uint64_t* name = nullptr;
  uint64_t* nonBlank = nullptr;
  uint64_t* quote = nullptr;
  uint64_t* events = nullptr;
  uint64_t* escape = nullptr;
  uint64_t* high = nullptr;
  size_t words = 0;
  bool anyWide = false;

  // Room for words [0, w], keeping the words below: kept from line to line, so that it grows only
  // as far as it must.
  void MakeRoom(size_t w) {
    if (w < capacity_) return;
    const size_t grown = std::max(2 * capacity_, w + 1);
    std::vector<uint64_t> storage(kMasks * grown);
    for (size_t m = 0; m < kMasks; ++m)
      std::copy_n(storage_.data() + m * capacity_, capacity_, storage.data() + m * grown);
    storage_.swap(storage);
    capacity_ = grown;
    name = storage_.data();
    nonBlank = name + capacity_;
    quote = nonBlank + capacity_;
    events = quote + capacity_;
    escape = events + capacity_;
    high = escape + capacity_;
  }

  VbLongLineMasks() = default;
  VbLongLineMasks(const VbLongLineMasks&) = delete;  // the pointers point into storage_
  VbLongLineMasks& operator=(const VbLongLineMasks&) = delete;

 private:
  static constexpr size_t kMasks = 6;
  std::vector<uint64_t> storage_;
  size_t capacity_ = 0;
};

// The classes of the units from 127 up, the `high` ones of the block at `p`, which the vector scan
// leaves: from 128 up a letter or a blank of VB's (ClassOf), rewritten by the escaping up to 32767;
// 127 is punctuation.
[[gnu::noinline]] inline void ClassifyHighUnits(const char16_t* p, uint32_t high, scan::VbUnitBits& bits) noexcept {
  bits.quote &= ~high;
  bits.hard &= ~high;
  for (uint32_t rest = high; rest; rest &= rest - 1) {
    const unsigned j = static_cast<unsigned>(__builtin_ctz(rest));
    const uint32_t bit = 1u << j;
    const char16_t c = p[j];
    const VbClass k = ClassOf(c);
    bits.name = k == VbClass::Letter ? bits.name | bit : bits.name & ~bit;
    bits.blank = k == VbClass::Blank ? bits.blank | bit : bits.blank & ~bit;
    bits.escape = c >= 128 && c < 32768 ? bits.escape | bit : bits.escape & ~bit;
  }
}

// ClassifyLine, and with kToEnd ClassifyLineUpTo, whose line ends at `end` at the latest.
template <class Scan, class Masks, bool kToEnd>
size_t ClassifyLineWith(const char16_t* p, size_t readable, Masks& masks, size_t end) {
  constexpr size_t block = Scan::kBlock;
  static_assert(64 % block == 0 && block <= 32);
  constexpr uint32_t all = static_cast<uint32_t>((uint64_t{1} << block) - 1);
  uint64_t name = 0, nonBlank = 0, quote = 0, hard = 0, escape = 0, highUnits = 0;
  uint32_t wide = 0;  // units from 127 up
  for (size_t k = 0; k < Masks::kUnits && k + block <= readable; k += block) {
    scan::VbUnitBits bits = Scan::ClassifyVb(p + k);
    const unsigned shift = k & 63;
    // The units of the line: up to its CR (or its end, which stands as a CR would).
    if constexpr (kToEnd) {
      if (end - k < block) bits.cr |= 1u << (end - k);
    }
    const uint32_t keep = bits.cr ? (1u << __builtin_ctz(bits.cr)) - 1 : all;
    if (const uint32_t high = bits.high & keep) {
      ClassifyHighUnits(p + k, high, bits);
      // The words before the first such code hold none (a line of none keeps no such mask).
      if (!wide) std::fill_n(masks.high, k >> 6, uint64_t{0});
      wide |= high;
      highUnits |= uint64_t{high} << shift;
    }
    name |= uint64_t{bits.name & keep} << shift;
    nonBlank |= uint64_t{~bits.blank & keep} << shift;
    quote |= uint64_t{bits.quote & keep} << shift;
    hard |= uint64_t{bits.hard & keep} << shift;
    escape |= uint64_t{bits.escape & keep} << shift;
    if (!bits.cr && shift + block < 64) continue;
    const size_t w = k >> 6;
    masks.MakeRoom(w);
    masks.name[w] = name;
    masks.nonBlank[w] = nonBlank;
    masks.quote[w] = quote;
    masks.events[w] = hard;
    masks.escape[w] = escape;
    if (wide) masks.high[w] = highUnits;
    name = nonBlank = quote = hard = escape = highUnits = 0;
    if (!bits.cr) continue;
    const size_t n = k + static_cast<size_t>(__builtin_ctz(bits.cr));
    // A CR's LF must stand within the line's text.
    const bool lineEnd = !kToEnd || n != end;
    if (n + scan::kCopyOverrun > readable || (lineEnd && ((kToEnd && n + 1 == end) || p[n + 1] != u'\n')))
      return VbLineMasks::kNoLine;
    masks.words = w + 1;
    masks.anyWide = wide != 0;
    uint64_t carry = 0;  // the last unit of the word before is a name
    for (size_t m = 0; m <= w; ++m) {
      masks.events[m] |= masks.name[m] & ~(masks.name[m] << 1 | carry);
      carry = masks.name[m] >> 63;
    }
    return n;
  }
  return VbLineMasks::kNoLine;
}

// The line at `p` classified into `masks`: its length (the position of its CR), or kNoLine.
template <class Scan, class Masks = VbLineMasks>
size_t ClassifyLine(const char16_t* p, size_t readable, Masks& masks) {
  return ClassifyLineWith<Scan, Masks, false>(p, readable, masks, 0);
}

// ClassifyLine for a line that ends at its CR, or at `end` (within the units readable, which go
// on past it) without one: its length then is `end`.
template <class Scan, class Masks = VbLineMasks>
size_t ClassifyLineUpTo(const char16_t* p, size_t end, size_t readable, Masks& masks) {
  return ClassifyLineWith<Scan, Masks, true>(p, readable, masks, end);
}

class VbBlockLexer {
 public:
  explicit VbBlockLexer(VbLineLexer::Dialect dialect) noexcept : dialect_(dialect) {}

  // VbLineLexer::Lex for the line of `n` units at `p` that ClassifyLine put into `masks`.
  template <class Masks, class OnToken>
  void Lex(const char16_t* p, size_t n, const Masks& masks, VbLineLexer::State& state, OnToken&& onToken) const {
    // Most lines hold no code from 128 up: their walk asks nothing about such codes.
    if (masks.anyWide) return LexWith<true>(p, n, masks, state, onToken);
    LexWith<false>(p, n, masks, state, onToken);
  }

 private:
  template <bool kWide, class Masks, class OnToken>
  void LexWith(const char16_t* p, size_t n, const Masks& masks, VbLineLexer::State& state, OnToken& onToken) const {
    if (state.commentContinues) {
      state.commentContinues = false;
      if (n) Comment(p, 0, n, state, onToken);
      return;
    }
    const bool continued = state.lineContinues;
    state.lineContinues = false;
    // What the last token leaves to a name that follows it with nothing but blanks between:
    // whether Rem there opens a comment (at the line start, or after a line number).
    bool statementAfter = !continued;
    bool first = true;                        // nothing but blanks before `i`
    size_t nameAt = VbLineMasks::kNoLine;     // where the last token starts, when it is a name
    size_t i = 0;       // the units before it are read
    // A word of the masks at a time, its bits in registers; a token may run on over the next.
    for (size_t w = 0; w < masks.words; ++w) {
      const size_t base = w << 6;
      if (i >= base + 64) continue;
      const uint64_t names = masks.name[w];
      // Of a line with codes from 127 up: none in this word (most words of a long line).
      const bool highsHere = kWide && masks.high[w] != 0;
      // Of the units from `i` on.
      uint64_t events = masks.events[w], nonBlank = masks.nonBlank[w];
      if (i > base) {
        events &= ~uint64_t{0} << (i - base);
        nonBlank &= ~uint64_t{0} << (i - base);
      }
      while (events) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctzll(events));
        const size_t at = base + bit;
        // Between `i` and `at` stand punctuation and blanks: what a name after them is follows
        // from the last unit that is no blank.
        // The word's own bits before `at` come first; the words before it only when a token ran
        // on into it and no unit of it before `at` is one.
        size_t lastAt = VbLineMasks::kNoLine;
        if (const uint64_t between = nonBlank & ((uint64_t{1} << bit) - 1)) {
          lastAt = base + 63 - static_cast<size_t>(__builtin_clzll(between));
        } else if (i < base) {
          lastAt = masks.LastNonBlank(i, base);
        }
        bool member = false, statement = statementAfter;
        char16_t last = 0;
        if (lastAt != VbLineMasks::kNoLine) {
          last = p[lastAt];
          member = last == u'.';
          statement = last == u':';  // not ":=", as "=" would be the last
          first = false;
        }
        const char16_t c = p[at];
        size_t j;
        if ((names >> bit) & 1) {
          // A name; "!" right in front of it is member access (rs!Field).
          member |= last == u'!' && lastAt + 1 == at;
          const uint64_t rest = ~names >> bit;
          j = rest ? at + static_cast<size_t>(__builtin_ctzll(rest)) : masks.NameEnd(at);
          // A type character ends the name, unless a name follows it ("!" then is member
          // access). At the line end p[n] is its CR.
          // Within a word free of codes from 127 up, the name and the unit after it are ASCII.
          // A name that runs on into the next words asks after those words' units it reaches.
          const bool wideName =
              kWide && (highsHere || (j >= base + 64 && masks.AnyIn(masks.high, base + 64, j + 1)));
          const VbClass after = wideName && masks.Has(masks.high, j) ? ClassOf(p[j]) : kVbClasses[p[j]];
          const bool typeChar = after == VbClass::TypeChar && !masks.Has(masks.name, j + 1);
          const bool ascii = !wideName || !masks.AnyIn(masks.high, at, j);  // 127 is no name's
          j += typeChar;  // a type character is ASCII
          // Rem in any case, its three units at once (units past the line end may be read): first,
          // as it is rare, where a statement start is common.
          uint64_t units;
          std::memcpy(&units, p + at, sizeof(units));
          if (j - at == 3 && ((units | 0x002000200020ull) & 0xFFFFFFFFFFFFull) == 0x006D00650072ull && statement &&
              !member) {
            Comment(p, at, n, state, onToken);
            return;
          }
          onToken(VbToken{member ? VbToken::Kind::MemberName : VbToken::Kind::Word, static_cast<uint32_t>(at),
                          static_cast<uint32_t>(j), ascii, typeChar});
          statementAfter = first && !continued && VbLineLexer::IsLineNumber(p + at, j - at);
          first = false;
          nameAt = at;
        } else if (c == u'"') {
          j = at + 1;
          for (;;) {
            j = masks.Next(masks.quote, j);
            if (j >= n) {
              j = n;  // unclosed: to the line end
              break;
            }
            if (!masks.Has(masks.quote, j + 1)) {
              ++j;
              break;
            }
            j += 2;  // "" stands for one quote
          }
          onToken(VbToken{VbToken::Kind::String, static_cast<uint32_t>(at), static_cast<uint32_t>(j), false});
          statementAfter = first = false;
          nameAt = VbLineMasks::kNoLine;
        } else if (c == u'\'') {
          Comment(p, at, n, state, onToken);
          return;
        } else {  // "["
          j = at + 1;
          while (j < n && p[j] != u']') ++j;
          if (j < n) {
            onToken(VbToken{member ? VbToken::Kind::MemberName : VbToken::Kind::Word, static_cast<uint32_t>(at),
                            static_cast<uint32_t>(j + 1), false});
            ++j;
          } else {
            j = at + 1;  // no closing bracket: punctuation, and nothing after it is a member name
          }
          statementAfter = first = false;
          nameAt = VbLineMasks::kNoLine;
        }
        i = j;
        if (i >= base + 64) break;
        events &= ~uint64_t{0} << (i - base);
        nonBlank &= ~uint64_t{0} << (i - base);
      }
    }
    // The line goes on when its last token is a lone "_" after a blank, and nothing follows.
    state.lineContinues = nameAt != VbLineMasks::kNoLine && i - nameAt == 1 && p[nameAt] == u'_' && nameAt > 0 &&
                          ClassOf(p[nameAt - 1]) == VbClass::Blank && masks.LastNonBlank(i, n) == VbLineMasks::kNoLine;
  }

  template <class OnToken>
  void Comment(const char16_t* p, size_t begin, size_t n, VbLineLexer::State& state, OnToken& onToken) const {
    onToken(VbToken{VbToken::Kind::Comment, static_cast<uint32_t>(begin), static_cast<uint32_t>(n), false});
    state.commentContinues =
        dialect_ == VbLineLexer::Dialect::Vb6 && VbLineLexer::EndsWithContinuation(p, begin, n);
  }

  VbLineLexer::Dialect dialect_;
};

}  // namespace vindral
