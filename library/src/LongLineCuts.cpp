#include "LongLineCuts.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CharacterScanAvx2.h"
#include "KeyWordTable.h"
#include "ParallelTasks.h"
#include "VbLineLexer.h"

namespace vindral {

using automation::TextView;

size_t FindLineEndPlain(const char16_t* p, size_t from, size_t n) noexcept {
  for (size_t i = from; i + 1 < n; ++i)
    if (p[i] == u'\r' && p[i + 1] == u'\n') return i;
  return n;
}

size_t FindLineEnd(const char16_t* p, size_t from, size_t n) noexcept {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), cr);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)), cr);
    for (auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b))); crs; crs &= crs - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(crs));
      if (at + 1 < n && p[at + 1] == u'\n') return at;
    }
  }
#endif
  return FindLineEndPlain(p, i, n);
}

size_t FindLineEndCountingQuotesPlain(const char16_t* p, size_t from, size_t to, size_t bound,
                                      bool& oddQuotes) noexcept {
  bool odd = false;
  for (size_t i = from; i < to; ++i) {
    if (p[i] == u'\r' && i + 1 < bound && p[i + 1] == u'\n') return i;
    odd ^= p[i] == u'"';
  }
  oddQuotes = odd;
  return to;
}

size_t FindLineEndCountingQuotes(const char16_t* p, size_t from, size_t to, size_t bound, bool& oddQuotes) noexcept {
  size_t i = from;
  bool odd = false;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r'), quote = _mm_set1_epi16(u'"');
  // Each byte of `quotes` turns over at each quote its place sees: their count's parity is that
  // of the bytes turned.
  __m128i quotes = _mm_setzero_si128();
  for (; i + 16 <= to; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    for (auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr))));
         crs; crs &= crs - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(crs));
      if (at + 1 < bound && p[at + 1] == u'\n') return at;
    }
    quotes = _mm_xor_si128(quotes, _mm_packs_epi16(_mm_cmpeq_epi16(a, quote), _mm_cmpeq_epi16(b, quote)));
  }
  odd = __builtin_parity(static_cast<unsigned>(_mm_movemask_epi8(quotes)));
#endif
  bool rest = false;
  const size_t found = FindLineEndCountingQuotesPlain(p, i, to, bound, rest);
  oddQuotes = odd != rest;
  return found;
}

size_t StatementColons::NextPlain() noexcept {
  if (stopped_) return end_;
  for (; at_ < end_; ++at_) {
    const char16_t c = p_[at_];
    if (c == u'"') {
      inString_ = !inString_;
    } else if (inString_) {
      continue;
    } else if (c == u':') {
      return at_++;
    } else if (c == u'\'' || c == u'[') {
      stopped_ = true;
      return end_;
    }
  }
  return end_;
}

#if defined(__SSE2__)
namespace {

// The sixteen units at `p` as bytes, for telling ASCII apart: a unit past 255 becomes 255 (or 0,
// from 0x8000 on), which no ASCII unit looked for is.
inline __m128i PackBlock(const char16_t* p) noexcept {
  return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
}

inline __m128i BytesAre(__m128i bytes, char c) noexcept { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }
inline uint32_t Bits(__m128i v) noexcept { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }

// Bit j set when the quotes of a block of kUnits units up to unit j (bit j of `quotes`), after
// `inString`, leave it inside a string (a doubled quote toggles twice); no bits past the block.
template <unsigned kUnits>
inline uint64_t InsideStrings(uint64_t quotes, bool inString) noexcept {
  for (unsigned shift = 1; shift < kUnits; shift <<= 1) quotes ^= quotes << shift;
  quotes ^= 0 - uint64_t{inString};
  return kUnits == 64 ? quotes : quotes & ((uint64_t{1} << kUnits) - 1);
}

// What a block of sixteen units holds for a walk over colons that enters it inside a string when
// `inString` says so, one bit a unit: the colons and the stops ("'" or "[") outside strings.
struct ColonBlock {
  uint32_t colons;
  uint32_t stops;
  bool inStringAfter;
};

inline __m128i StopsAnywhere(__m128i bytes) noexcept {
  return _mm_or_si128(BytesAre(bytes, '\''), BytesAre(bytes, '['));
}

inline ColonBlock ReadColonBlock(__m128i bytes, bool inString) noexcept {
  const auto inside = static_cast<uint32_t>(InsideStrings<16>(Bits(BytesAre(bytes, '"')), inString));
  const uint32_t outside = ~inside & 0xFFFF;
  return {Bits(BytesAre(bytes, ':')) & outside, Bits(StopsAnywhere(bytes)) & outside, (inside >> 15) != 0};
}

inline ColonBlock ReadColonBlock(const char16_t* p, bool inString) noexcept {
  return ReadColonBlock(PackBlock(p), inString);
}

// One bit for each unit of the block at `p` that starts "rem" in any case, running on into the
// two units after the block.
inline uint32_t RemStarts(__m128i bytes, const char16_t* p) noexcept {
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const uint32_t e = Bits(BytesAre(lower, 'e')) | static_cast<uint32_t>((p[16] | 32) == u'e') << 16;
  const uint32_t m = Bits(BytesAre(lower, 'm')) | static_cast<uint32_t>((p[16] | 32) == u'm') << 16 |
                     static_cast<uint32_t>((p[17] | 32) == u'm') << 17;
  return Bits(BytesAre(lower, 'r')) & e >> 1 & m >> 2;
}

// Whether the block may hold a stop anywhere, or start "rem" in any case: the "rem"s it starts
// but for its last two units, where an "r" alone counts.
inline bool MayStopOrStartRem(__m128i bytes) noexcept {
  const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i lastTwo = _mm_set_epi8(-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i em = _mm_and_si128(_mm_srli_si128(BytesAre(lower, 'e'), 1), _mm_srli_si128(BytesAre(lower, 'm'), 2));
  const __m128i rem = _mm_and_si128(BytesAre(lower, 'r'), _mm_or_si128(em, lastTwo));
  return Bits(_mm_or_si128(rem, StopsAnywhere(bytes))) != 0;
}

}  // namespace
#endif

size_t StatementColons::Next() noexcept {
#if defined(__SSE2__)
  for (;;) {
    if (colons_) {
      const size_t at = base_ + static_cast<size_t>(__builtin_ctz(colons_));
      colons_ &= colons_ - 1;
      return at;
    }
    if (stopped_) return end_;
    if (at_ + 16 > end_) break;
    const ColonBlock block = ReadColonBlock(p_ + at_, inString_);
    uint32_t colons = block.colons;
    if (block.stops) {
      colons &= (1u << __builtin_ctz(block.stops)) - 1;
      stopped_ = true;
    }
    inString_ = block.inStringAfter;
    base_ = at_;
    at_ += 16;
    colons_ = colons;
  }
#endif
  return NextPlain();
}

namespace {

// Units lexed ahead of a cut to find the two words after it.
constexpr size_t kLookAhead = 256;

// Where a statement starting at `i` ends its blanks, line number and blanks: the place StatementIsRem
// reads "Rem" at.
size_t StatementWordAt(const char16_t* p, size_t i, size_t n) noexcept {
  while (i < n && ClassOf(p[i]) == VbClass::Blank) ++i;
  size_t digits = i;
  while (digits < n && ClassOf(p[digits]) == VbClass::Digit) ++digits;
  if (digits > i && (digits == n || !IsNameUnit(p[digits]))) {
    i = digits;
    while (i < n && ClassOf(p[i]) == VbClass::Blank) ++i;
  }
  return i;
}

// Whether a statement starting at `i` (blanks, and at a line start a line number, in front) is a
// Rem comment. It may answer yes for a word that only starts like Rem followed by a type character.
bool StatementIsRem(const char16_t* p, size_t i, size_t n) noexcept {
  i = StatementWordAt(p, i, n);
  return i + 3 <= n && (p[i] | 32) == u'r' && (p[i + 1] | 32) == u'e' && (p[i + 2] | 32) == u'm' &&
         (i + 3 == n || !IsNameUnit(p[i + 3]));
}

// Whether a statement whose first unit past spaces and tabs is `c` may be a Rem comment: most
// statements a long line holds start otherwise, and skip StatementIsRem.
inline bool MayOpenRem(char16_t c) noexcept {
  const VbClass k = ClassOf(c);
  return (c | 32) == u'r' || k == VbClass::Digit || k == VbClass::Blank;
}

// Whether `word` gets the same answer from the table wherever it stands in its line: the first
// entry its text passes (the one a leading word gets) has no context list, or there is none.
bool AnswerIgnoresPlace(const KeyWordTable& keyWords, TextView word) {
  const int32_t entry = keyWords.LeadingEntry(word);
  return entry < 0 || keyWords.Entry(entry).Only.IsEmpty();
}

enum class PlaceAnswer { Ignored, Matters, Unknown };

// NextWordsIgnorePlace from the first `window` units of [p, p + n) alone: Unknown where the units
// after them might make other tokens of the words.
PlaceAnswer WordsIgnorePlaceWithin(const char16_t* p, size_t n, size_t window, const KeyWordTable& keyWords) {
  window = std::min(n, window);
  const bool whole = window == n;
  VbToken words[2];
  size_t count = 0;
  VbLineLexer::State state;
  VbLineLexer(VbLineLexer::Dialect::Vb6).Lex(p, window, state, [&](const VbToken& token) {
    if (count < 2 && (token.kind == VbToken::Kind::Word || token.kind == VbToken::Kind::MemberName))
      words[count++] = token;
  });
  if (count < 2 && !whole) return PlaceAnswer::Unknown;
  for (size_t w = 0; w < count; ++w) {
    const VbToken& word = words[w];
    // A name the window cuts short, or a bracketed name whose "]" lies beyond it, reads otherwise.
    if (!whole && (word.end >= window || TextView(p, word.end).find(u'[') != TextView::npos))
      return PlaceAnswer::Unknown;
    if (word.kind != VbToken::Kind::Word) continue;
    const TextView text(p + word.begin, word.end - word.begin);
    if (!AnswerIgnoresPlace(keyWords, text)) return PlaceAnswer::Matters;
    if (word.typeChar && !AnswerIgnoresPlace(keyWords, text.substr(0, text.size() - 1))) return PlaceAnswer::Matters;
  }
  return PlaceAnswer::Ignored;
}

// Whether the first two words of the text [p, p + n), read as a line of its own, get the answers
// they get further on in a line: the lexer reads the same tokens there, and only these two become
// leading words. Most statements show both in their first few units, which are lexed first.
bool NextWordsIgnorePlace(const char16_t* p, size_t n, const KeyWordTable& keyWords) {
  constexpr size_t kFirstLook = 48;
  const PlaceAnswer first = WordsIgnorePlaceWithin(p, n, kFirstLook, keyWords);
  if (first != PlaceAnswer::Unknown) return first == PlaceAnswer::Ignored;
  return WordsIgnorePlaceWithin(p, n, kLookAhead, keyWords) == PlaceAnswer::Ignored;
}

// Whether [p, p + n) holds "sub", "function" or "property" in any case: the words that may make
// a line want the separator.
bool MayHoldProcedureWord(const char16_t* p, size_t n) noexcept {
  auto at = [&](size_t i, const char16_t* rest) {
    for (; *rest; ++rest, ++i)
      if (i >= n || (p[i] | 32) != *rest) return false;
    return true;
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = p[i] | 32;
    if ((c == u's' && at(i + 1, u"ub")) || (c == u'f' && at(i + 1, u"unction")) ||
        (c == u'p' && at(i + 1, u"roperty")))
      return true;
  }
  return false;
}

// For a line the colons do not cut: cuts after spaces or tabs in front of a letter that is no Rem,
// outside strings, where no "." or "!" before the blanks makes a member name of the word. The
// lexer's state there differs from a line start's only in that a Rem would open a comment, and a
// number would be no line number. One unit at a time.
void CutLineAtBlanks(const char16_t* p, size_t begin, size_t end, const KeyWordTable& keyWords, size_t pieceUnits,
                     std::vector<size_t>& cuts) {
  size_t target = begin + pieceUnits;
  size_t retry = 0;
  bool inString = false;
  char16_t lastNonBlank = 0;  // outside strings
  for (size_t i = begin; i < end; ++i) {
    const char16_t c = p[i];
    if (c == u'"') inString = !inString;
    if (inString) continue;
    if (c == u'\'' || c == u'[') return;
    if (c == u':' && !(i + 1 < end && p[i + 1] == u'=') && StatementIsRem(p, i + 1, end)) return;
    if (ClassOf(c) == VbClass::Blank) continue;
    if (i >= target && i >= retry && i > begin && (p[i - 1] == u' ' || p[i - 1] == u'\t') && c < 128 &&
        ClassOf(c) == VbClass::Letter && lastNonBlank != u'.' && lastNonBlank != u'!' && !StatementIsRem(p, i, end)) {
      if (NextWordsIgnorePlace(p + i, end - i, keyWords)) {
        cuts.push_back(i);
        target = i + pieceUnits;
      } else {
        retry = i + std::min(kLookAhead, pieceUnits);
      }
    }
    lastNonBlank = c;
  }
}

#if defined(__SSE2__)
// Where a skip over blocks stands: the last colon it read, and whether it is inside a string.
struct SkipState {
  size_t lastColon = SIZE_MAX;
  bool inString = false;
};

// The blocks of sixteen units from `at` to `to` passed over up to the first that holds a stop or
// starts "rem": its start, else `to`.
inline size_t SkipBlocks(const char16_t* p, size_t at, size_t to, SkipState& skip) noexcept {
  for (; at < to; at += 16) {
    // Most blocks hold no stop and start no "rem": those are told by one test, read exactly only
    // when it fails.
    const __m128i bytes = PackBlock(p + at);
    const ColonBlock read = ReadColonBlock(bytes, skip.inString);
    if (MayStopOrStartRem(bytes) && (read.stops || RemStarts(bytes, p + at))) return at;
    // Half the blocks hold a colon: a branch on it would often be foretold wrong.
    const size_t last = at + 31 - static_cast<size_t>(__builtin_clz(read.colons | 1));
    skip.lastColon = read.colons ? last : skip.lastColon;
    skip.inString = read.inStringAfter;
  }
  return to;
}

#if VINDRAL_HAS_AVX2_SCAN
VINDRAL_AVX2 inline uint32_t Bits(__m256i v) noexcept { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
VINDRAL_AVX2 inline __m256i BytesAre(__m256i bytes, char c) noexcept {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

// Of the 32 units at `p`, packed to bytes in order (packing works within the halves of the
// vectors: the permute puts them in order).
VINDRAL_AVX2 inline __m256i PackUnits(const char16_t* p) noexcept {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16))),
                                  0xD8);
}

// The bits of 64 units whose bytes, packed, are `c` (the low half the first 32).
VINDRAL_AVX2 inline uint64_t Bits64(__m256i low, __m256i high, char c) noexcept {
  return Bits(BytesAre(low, c)) | uint64_t{Bits(BytesAre(high, c))} << 32;
}

// The bits of the packed units that are ASCII name units: letters, digits and "_".
VINDRAL_AVX2 inline uint32_t NameBits(__m256i bytes) noexcept { return Bits(scan::avx2::NameBytes(bytes)); }

// The bits of 64 packed units (as Bits64) for a "rem" at each that a name unit of ASCII stands
// right in front of or right after: such a "rem" starts no Rem statement. The units either side
// of the 64 count as no name units.
VINDRAL_AVX2 inline uint64_t InsideNames(__m256i low, __m256i high) noexcept {
  const uint64_t name = NameBits(low) | uint64_t{NameBits(high)} << 32;
  return name << 1 | name >> 3;
}

// SkipBlocks sixty-four units a step, up to the step that holds a stop or starts "rem" (which
// SkipBlocks then reads a block at a time), or the last whole step before `to`: where it stopped.
VINDRAL_AVX2 size_t SkipBlocksAvx2(const char16_t* p, size_t at, size_t to, SkipState& skip) noexcept {
  const __m256i lowerCase = _mm256_set1_epi8(0x20);
  for (; at + 64 <= to; at += 64) {
    const __m256i low = PackUnits(p + at), high = PackUnits(p + at + 32);
    const uint64_t inside = InsideStrings<64>(Bits64(low, high, '"'), skip.inString);
    const __m256i lowStops = _mm256_or_si256(BytesAre(low, '\''), BytesAre(low, '['));
    const __m256i highStops = _mm256_or_si256(BytesAre(high, '\''), BytesAre(high, '['));
    const uint64_t stops = (Bits(lowStops) | uint64_t{Bits(highStops)} << 32) & ~inside;
    const __m256i lowerLow = _mm256_or_si256(low, lowerCase), lowerHigh = _mm256_or_si256(high, lowerCase);
    // "rem" may run on into the two units after the step.
    const uint64_t e = Bits64(lowerLow, lowerHigh, 'e') >> 1 | uint64_t{(p[at + 64] | 32) == u'e'} << 63;
    const uint64_t m = Bits64(lowerLow, lowerHigh, 'm') >> 2 | uint64_t{(p[at + 64] | 32) == u'm'} << 62 |
                       uint64_t{(p[at + 65] | 32) == u'm'} << 63;
    if (stops) break;
    // Most "rem" stand inside a name (PM_REMOVE, Remove), where no Rem statement starts.
    if (const uint64_t rem = Bits64(lowerLow, lowerHigh, 'r') & e & m; rem && (rem & ~InsideNames(low, high))) break;
    const uint64_t colons = Bits64(low, high, ':') & ~inside;
    const size_t last = at + 63 - static_cast<size_t>(__builtin_clzll(colons | 1));
    skip.lastColon = colons ? last : skip.lastColon;
    skip.inString = inside >> 63;
  }
  return at;
}
#endif
#endif

// Where a walk over the colons of [from, to) (from inside a string when `inString` says so) may
// start instead, reading no colon before it that a Rem statement could follow: the last colon in
// front of the first block of sixteen units that holds "rem" in any case (within it or running on
// into the next), a comment mark or "[" outside strings, else that block's start; with no such
// block the last colon, else `to`. `block` is set to that block's start (`to` for none), and
// `inString` to the state at the place returned (outside strings at a colon). `to - from` is a
// multiple of 16.
size_t SkipColonsWithoutRem(const char16_t* p, size_t from, size_t to, bool& inString, size_t& block) noexcept {
#if defined(__SSE2__)
  SkipState skip{SIZE_MAX, inString};
  size_t at = from;
#if VINDRAL_HAS_AVX2_SCAN
  if (scan::HasAvx2()) at = SkipBlocksAvx2(p, at, to, skip);
#endif
  block = SkipBlocks(p, at, to, skip);
  // The walk resumes at the last colon read, else at the block in the state there.
  inString = skip.lastColon == SIZE_MAX && skip.inString;
  return skip.lastColon == SIZE_MAX ? block : skip.lastColon;
#else
  (void)p;
  (void)inString;
  block = to;
  return from;
#endif
}

// How a walk over the colons of a stretch of a line ended.
struct ColonWalk {
  bool stopped = false;       // at a comment, a bracketed name or a Rem statement: no cut after it
  bool remStatement = false;  // at a Rem statement: no cut after blanks in the line either
};

// The colon cuts of the stretch [from, to) of a line that ends at `end` and starts with nothing
// going on, added to `cuts`: the walk starts at `from`, inside a string when `inString` says so,
// and tries its first cut at `target` or after. With `skipAhead`, the colons in front of the place
// the next cut is tried at are passed over a block at a time where no Rem can follow them.
ColonWalk WalkColons(const char16_t* p, size_t from, size_t to, size_t end, bool inString, size_t target,
                     const KeyWordTable& keyWords, size_t pieceUnits, bool skipAhead, std::vector<size_t>& cuts) {
  // After a place that fails, the next one tried lies past its look-ahead: with pieces of that
  // length or more the look-aheads read no unit twice.
  size_t retry = 0;
  size_t walked = from;  // the colons before it were judged; inString holds there
  // A block's "rem" test reads two units past it.
  const size_t skipLimit = std::min(to, end >= 2 ? end - 2 : 0);
  for (;;) {
    size_t walkTo = to;
    const size_t skipTo = std::min(target, skipLimit);
    if (skipAhead && walked + 16 <= skipTo) {
      const size_t aligned = walked + (skipTo - walked) / 16 * 16;
      size_t block = aligned;
      walked = SkipColonsWithoutRem(p, walked, aligned, inString, block);
      if (block != aligned) walkTo = block + 16;  // that block is read colon by colon, then skipped on from
    }
    StatementColons colons(p, walked, walkTo, inString);
    bool cut = false;
    for (size_t colon = colons.Next(); colon < walkTo; colon = colons.Next()) {
      if (colon + 1 < end && p[colon + 1] == u'=') continue;  // a named argument
      size_t at = colon + 1;
      while (at < end && (p[at] == u' ' || p[at] == u'\t')) ++at;
      if (at < end && MayOpenRem(p[at]) && StatementIsRem(p, at, end)) return {true, true};
      // In front of a letter neither the escaper's space rule nor a line number applies.
      if (at >= target && at >= retry && at < end && p[at] < 128 && ClassOf(p[at]) == VbClass::Letter) {
        if (NextWordsIgnorePlace(p + at, end - at, keyWords)) {
          cuts.push_back(at);
          target = at + pieceUnits;
          // Only blanks stand between the colon and the cut, outside strings: the walk goes on
          // from there, passing over what lies in front of the new target.
          if (skipAhead && at < to) {
            walked = at;
            inString = false;
            cut = true;
            break;
          }
        } else {
          retry = at + std::min(kLookAhead, pieceUnits);
        }
      }
    }
    if (cut) continue;
    if (colons.Stopped()) return {true, false};
    if (walkTo == to) return {false, false};
    walked = walkTo;
    inString = colons.InStringAtEnd();
  }
}

// Adds to `cuts` the cuts inside the line [begin, end), which starts with nothing going on.
void CutLine(const char16_t* p, size_t begin, size_t end, const KeyWordTable& keyWords, size_t pieceUnits,
             bool skipAhead, std::vector<size_t>& cuts) {
  if (StatementIsRem(p, begin, end)) return;
  const size_t cutsBefore = cuts.size();
  const ColonWalk walk =
      WalkColons(p, begin, end, end, false, begin + pieceUnits, keyWords, pieceUnits, skipAhead, cuts);
  if (!walk.remStatement && cuts.size() == cutsBefore) CutLineAtBlanks(p, begin, end, keyWords, pieceUnits, cuts);
}

}  // namespace

size_t FindLongLineEnd(const char16_t* p, size_t lineStart, size_t end, size_t stretchUnits, TaskCrew& crew,
                       LineSearch& search) {
  if (search.lineStart == lineStart && search.stretchUnits == stretchUnits &&
      (search.lineEnd + 2 <= end || (search.lineEnd == end && search.bound == end)))
    return search.lineEnd;
  // A CR at the stretch's last unit, and its LF after it, end the line too.
  const size_t firstBound = std::min(end, lineStart + stretchUnits + 1);
  const size_t first = FindLineEnd(p, lineStart, firstBound);
  if (first != firstBound || firstBound == end) return first;
  const size_t stretches = (end - lineStart + stretchUnits - 1) / stretchUnits;
  std::vector<size_t> lineEnds(stretches);
  search.lineStart = lineStart;
  search.stretchUnits = stretchUnits;
  search.bound = end;
  search.oddQuotes.assign(stretches, 0);
  crew.Run(stretches, [&](size_t, size_t s) {
    const size_t from = lineStart + s * stretchUnits;
    const size_t to = std::min(end, from + stretchUnits);
    bool odd = false;
    const size_t found = FindLineEndCountingQuotes(p, from, to, end, odd);
    lineEnds[s] = found == to ? end : found;
    search.oddQuotes[s] = odd;
  });
  search.lineEnd = end;
  for (size_t found : lineEnds) {
    if (found != end) {
      search.lineEnd = found;
      break;
    }
  }
  return search.lineEnd;
}

namespace {

// CutLine for a line of more than `stretchUnits` units, its stretches walked on the crew's
// threads, each from its start with the string state that the quotes in front of it give, which
// `search` counted as it searched for the line's end (such a line holds none in its first stretch).
void CutLineInStretches(const char16_t* p, size_t begin, size_t end, const KeyWordTable& keyWords, size_t pieceUnits,
                        size_t stretchUnits, bool skipAhead, TaskCrew& crew, const LineSearch& search,
                        std::vector<size_t>& cuts) {
  if (StatementIsRem(p, begin, end)) return;
  const size_t stretches = (end - begin + stretchUnits - 1) / stretchUnits;
  auto stretchBegin = [&](size_t s) { return begin + s * stretchUnits; };
  auto stretchEnd = [&](size_t s) { return std::min(end, stretchBegin(s) + stretchUnits); };
  std::vector<uint8_t> inString(stretches);
  if (search.lineStart == begin && search.stretchUnits == stretchUnits && search.oddQuotes.size() >= stretches) {
    std::copy_n(search.oddQuotes.begin(), stretches, inString.begin());
  } else {
    crew.Run(stretches, [&](size_t, size_t s) {
      inString[s] = std::count(p + stretchBegin(s), p + stretchEnd(s), u'"') & 1;
    });
  }
  // Odd counts in front of a stretch start it inside a string.
  uint8_t inside = 0;
  for (uint8_t& odd : inString) inside ^= std::exchange(odd, inside);
  std::vector<std::vector<size_t>> found(stretches);
  std::vector<ColonWalk> walks(stretches);
  crew.Run(stretches, [&](size_t, size_t s) {
    const size_t from = stretchBegin(s);
    walks[s] = WalkColons(p, from, stretchEnd(s), end, inString[s], s == 0 ? begin + pieceUnits : from,
                          keyWords, pieceUnits, skipAhead, found[s]);
  });
  const size_t cutsBefore = cuts.size();
  bool remStatement = false;
  for (size_t s = 0; s < stretches; ++s) {
    cuts.insert(cuts.end(), found[s].begin(), found[s].end());
    if (walks[s].stopped) {
      remStatement = walks[s].remStatement;
      break;
    }
  }
  if (!remStatement && cuts.size() == cutsBefore) CutLineAtBlanks(p, begin, end, keyWords, pieceUnits, cuts);
}

// The first comment marker of the seed colorizer in [begin, end): "'" or "REM"; `end` when none.
size_t FirstSeedMarker(const char16_t* p, size_t begin, size_t end) noexcept {
  for (size_t i = begin; i < end; ++i)
    if (p[i] == u'\'' || (p[i] == u'R' && i + 2 < end && p[i + 1] == u'E' && p[i + 2] == u'M')) return i;
  return end;
}

// Whether the seed colorizer's first words of [p, p + n), read as a line of its own, get the
// answers they get further on in a line. Its words end with their word-end character. Three are
// read: the first two skip the context test at a line start, and an empty word (between two
// word ends) right after them was found to answer otherwise too.
bool NextSeedWordsIgnorePlace(const char16_t* p, size_t n, const KeyWordTable& keyWords) {
  size_t begin = 0;
  for (int w = 0; w < 3 && begin < n; ++w) {
    size_t end = begin;
    while (end < n && end - begin < kLookAhead && !IsWordEnd(p[end])) ++end;
    if (end - begin == kLookAhead) return false;
    end = end < n ? end + 1 : n;
    if (!AnswerIgnoresPlace(keyWords, TextView(p + begin, end - begin))) return false;
    begin = end;
  }
  return true;
}

// Adds to `cuts` the seed colorizer's cuts inside the line [begin, end).
void SeedCutLine(const char16_t* p, size_t begin, size_t end, const KeyWordTable& keyWords, size_t pieceUnits,
                 std::vector<size_t>& cuts) {
  // A comment runs from its marker's word to the line end: no cut after the marker.
  const size_t marker = FirstSeedMarker(p, begin, end);
  for (size_t at = begin + pieceUnits; at < marker; ++at) {
    // After a space no CR pairs across the cut, and in front of a letter no space rule applies.
    if (p[at - 1] == u' ' && p[at] < 128 && ClassOf(p[at]) == VbClass::Letter &&
        NextSeedWordsIgnorePlace(p + at, end - at, keyWords)) {
      cuts.push_back(at);
      at += pieceUnits - 1;
    }
  }
}

// Cuts inside the long lines of the pieces that `boundaries` make, by `cutLine`.
template <class FindEndWith, class CutLineWith>
std::vector<size_t> CutLongLines(TextView source, std::vector<size_t> boundaries, bool separator, size_t pieceUnits,
                                 bool afterContinuations, FindEndWith&& findLineEnd, CutLineWith&& cutLine) {
  pieceUnits = std::max<size_t>(pieceUnits, 1);
  const char16_t* const p = source.data();
  std::vector<size_t> cuts;
  for (size_t piece = 0; piece <= boundaries.size(); ++piece) {
    const size_t begin = piece == 0 ? 0 : boundaries[piece - 1];
    const size_t end = piece == boundaries.size() ? source.size() : boundaries[piece];
    // Pieces of ordinary lines are a little longer than pieceUnits: they are not read again.
    if (end <= begin || end - begin <= 2 * pieceUnits) continue;
    for (size_t lineStart = begin; lineStart < end;) {
      const size_t lineEnd = findLineEnd(p, lineStart, end);
      if (lineEnd - lineStart > pieceUnits && (afterContinuations || !PreviousLineMayGoOn(source, lineStart)) &&
          !(separator && MayHoldProcedureWord(p + lineStart, lineEnd - lineStart)))
        cutLine(p, lineStart, lineEnd, pieceUnits, cuts);
      lineStart = lineEnd + 2;
    }
  }
  if (cuts.empty()) return boundaries;
  std::vector<size_t> merged(boundaries.size() + cuts.size());
  std::merge(boundaries.begin(), boundaries.end(), cuts.begin(), cuts.end(), merged.begin());
  return merged;
}

}  // namespace

size_t LongLineCutter::Next(TextView line) {
  const char16_t* const p = line.data();
  const size_t end = line.size();
  // A colon is judged with the units after it that a Rem test and the look-ahead read.
  constexpr size_t kAfterColon = kLookAhead + 16;
  if (stopped_ || end < pieceUnits_ + kAfterColon) return 0;
  if (!started_) {
    // "Rem" and the unit after it must be there to tell; blanks that run on keep the line whole.
    if (StatementWordAt(p, 0, end) + 4 > kLookAhead) {
      stopped_ = true;
      return 0;
    }
    stopped_ = StatementIsRem(p, 0, end);
    started_ = true;
    if (stopped_) return 0;
  }
  const size_t limit = end - kAfterColon;
  size_t cut = 0;
  // Judges the colons from walked_ to `to`: false when the walk ends there (at a cut, at a colon
  // that must wait for more units, or for the rest of the line).
  auto walk = [&](size_t to) {
    StatementColons colons(p, walked_, to, inString_);
    for (size_t colon = colons.Next(); colon < to; colon = colons.Next()) {
      if (p[colon + 1] == u'=') continue;  // a named argument
      size_t at = colon + 1;
      while (at < end && (p[at] == u' ' || p[at] == u'\t')) ++at;
      const bool mayOpenRem = at < end && MayOpenRem(p[at]);
      if (at + kLookAhead >= end || (mayOpenRem && StatementWordAt(p, at, end) + 4 > end)) {
        // What follows the colon runs on to the units not read yet: this colon again next time.
        walked_ = colon;
        inString_ = false;
        return false;
      }
      if (mayOpenRem && StatementIsRem(p, at, end)) {
        stopped_ = true;
        return false;
      }
      if (at >= pieceUnits_ && at >= retry_ && p[at] < 128 && ClassOf(p[at]) == VbClass::Letter) {
        if (NextWordsIgnorePlace(p + at, end - at, keyWords_)) {
          cut = at;
          return false;
        }
        retry_ = at + std::min(kLookAhead, pieceUnits_);
      }
    }
    if (colons.Stopped()) {
      stopped_ = true;
      return false;
    }
    walked_ = to;
    inString_ = colons.InStringAtEnd();
    return true;
  };
  // No cut stands before pieceUnits_: up to there only a Rem after a colon counts, and the blocks
  // near no "rem" are passed over; each other block is walked colon by colon.
  const size_t skipTo = std::min(pieceUnits_, limit);
  while (skipAhead_ && walked_ + 16 <= skipTo) {
    const size_t aligned = walked_ + (skipTo - walked_) / 16 * 16;
    size_t block = aligned;
    walked_ = SkipColonsWithoutRem(p, walked_, aligned, inString_, block);
    if (block == aligned) break;
    if (!walk(block + 16)) return cut;
  }
  walk(limit);
  return cut;
}

std::vector<size_t> CutsInsideLongLines(TextView source, std::vector<size_t> boundaries, const KeyWordTable& keyWords,
                                        bool separator, size_t pieceUnits, size_t workers, size_t stretchUnits,
                                        bool skipAhead, TaskCrew* sharedCrew, LineSearch* lineSearch) {
  stretchUnits = std::max<size_t>(stretchUnits, 1);
  // Without a crew given, one of its own: its threads start with the first line searched in stretches.
  std::optional<TaskCrew> ownCrew;
  if (workers >= 2 && !sharedCrew) ownCrew.emplace(workers);
  TaskCrew* const crew = sharedCrew ? sharedCrew : ownCrew ? &*ownCrew : nullptr;
  LineSearch ownSearch;
  LineSearch& search = lineSearch ? *lineSearch : ownSearch;
  return CutLongLines(
      source, std::move(boundaries), separator, pieceUnits, false,
      [&](const char16_t* p, size_t begin, size_t end) {
        return crew ? FindLongLineEnd(p, begin, end, stretchUnits, *crew, search) : FindLineEnd(p, begin, end);
      },
      [&](const char16_t* p, size_t begin, size_t end, size_t units, std::vector<size_t>& cuts) {
        if (!crew || end - begin <= stretchUnits) return CutLine(p, begin, end, keyWords, units, skipAhead, cuts);
        CutLineInStretches(p, begin, end, keyWords, units, stretchUnits, skipAhead, *crew, search, cuts);
      });
}

std::vector<size_t> SeedCutsInsideLongLines(TextView source, std::vector<size_t> boundaries,
                                            const KeyWordTable& keyWords, bool separator, size_t pieceUnits) {
  // An empty keyword answers for the empty words between word ends, which the look-ahead does not
  // read as the colorizer does: such tables keep their lines whole.
  for (int32_t entry = 0; entry < keyWords.Count(); ++entry)
    if (keyWords.Entry(entry).KeyWord.empty()) return boundaries;
  return CutLongLines(source, std::move(boundaries), separator, pieceUnits, true, FindLineEnd,
                      [&](const char16_t* p, size_t begin, size_t end, size_t units, std::vector<size_t>& cuts) {
                        SeedCutLine(p, begin, end, keyWords, units, cuts);
                      });
}

}  // namespace vindral
