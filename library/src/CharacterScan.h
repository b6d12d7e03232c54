#pragma once
// Skips runs of characters that need no attention, eight code units at a time where SSE2 exists.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vindral::scan {

// The first position from `i` (at least 1) on whose character the escaper may rewrite: a tab, "&",
// "<", ">", a code from 128 to 32767, or a space after a space or an LF. `length` when none.
inline size_t NextEscapeCandidate(const char16_t* p, size_t i, size_t length) noexcept {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi16(9), amp = _mm_set1_epi16(38), lt = _mm_set1_epi16(60),
                gt = _mm_set1_epi16(62), space = _mm_set1_epi16(32), lf = _mm_set1_epi16(10),
                ascii = _mm_set1_epi16(127);
  for (; i + 8 <= length; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_cmpeq_epi16(v, amp)),
                               _mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, gt)));
    hit = _mm_or_si128(hit, _mm_cmpgt_epi16(v, ascii));  // signed: 128 to 32767 only
    hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi16(v, space),
                                          _mm_or_si128(_mm_cmpeq_epi16(before, space), _mm_cmpeq_epi16(before, lf))));
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
  }
#endif
  for (; i < length; ++i) {
    const char16_t c = p[i];
    if (c == 9 || c == 38 || c == 60 || c == 62 || (c >= 128 && c < 32768) ||
        (c == 32 && (p[i - 1] == 32 || p[i - 1] == 10)))
      return i;
  }
  return length;
}

// The first position from `i` on that ends a word or may hold a comment marker ("'" or "R").
inline size_t NextWordBreakOrMarker(const char16_t* p, size_t i, size_t length) noexcept {
#if defined(__SSE2__)
  const __m128i below33 = _mm_set1_epi16(33), nbsp = _mm_set1_epi16(160), dot = _mm_set1_epi16(46),
                open = _mm_set1_epi16(40), close = _mm_set1_epi16(41), quote = _mm_set1_epi16(39),
                r = _mm_set1_epi16(82);
  for (; i + 8 <= length; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed, codes from 32768 up are negative: one compare takes them with those below 33.
    __m128i hit = _mm_or_si128(_mm_cmplt_epi16(v, below33), _mm_cmpeq_epi16(v, nbsp));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi16(v, dot), _mm_cmpeq_epi16(v, open)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi16(v, close), _mm_cmpeq_epi16(v, quote)));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, r));
    if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
  }
#endif
  for (; i < length; ++i) {
    const char16_t c = p[i];
    if (c < 33 || c >= 32768 || c == 160 || c == 46 || c == 40 || c == 41 || c == 39 || c == 82) return i;
  }
  return length;
}

// The word structure of a block of units from `p`, of which the first `count` belong to the line
// (the rest only readable): bit j of `ends` is set when p[j] closes a word; of `marks` when p[j]
// opens a comment marker ("'", or "REM" within the line); of `odd` when p[j] is a comma or a code
// from 128 up other than 160, which the keyword lookup must treat the long way. A block of N units
// reads p[0] to p[N + 1].
struct WordBits {
  uint32_t ends;
  uint32_t marks;
  uint32_t odd;
};

// The classes of a block of units for the accurate lexer's walk over a line (VbBlockLexer.h), a bit
// per unit, of the block's first unit in bit 0.
struct VbUnitBits {
  uint32_t name;     // A to Z, a to z, 0 to 9, "_"
  uint32_t blank;    // codes below 33
  uint32_t quote;    // '"'
  uint32_t hard;     // '"', "'" and "[": where the walk leaves the names
  uint32_t escape;   // tab, "&", "<", ">": what the standard escaping rewrites among codes below 127
  uint32_t cr;       // CR
  uint32_t high;     // codes from 127 up, which the block walk leaves to the plain lexer
};

// The low `count` bits of a block of `width` units.
template <size_t width>
constexpr uint32_t LowBits(size_t count) noexcept {
  return count >= width ? static_cast<uint32_t>(~uint64_t{0} >> (64 - width)) : (1u << count) - 1;
}

// The most units a padded copy of any width reads or writes past the end of a piece.
constexpr size_t kCopyOverrun = 32;

// The scans of one vector width. The line colorizer and escaper are written once against this
// interface; a wider one (CharacterScanAvx2.h) is chosen at run time where the processor has it.
struct BaselineScan {
  static constexpr size_t kBlock = 16;  // units ClassifyBlock looks at
#if defined(__SSE2__)
  static constexpr size_t kEscapeStep = 8;  // units CopyToEscapeStop copies
#else
  static constexpr size_t kEscapeStep = 0;  // no vector step: the escaper goes unit by unit
#endif
  static WordBits ClassifyBlock(const char16_t* p, size_t count) noexcept;
  // The classes of the kBlock units at `p`.
  static VbUnitBits ClassifyVb(const char16_t* p) noexcept;
  // Copies `n` units; may read and write up to kCopyOverrun units past the ends of both. Most
  // pieces are short: they take two vector moves and no branch on their length.
  static char16_t* CopyUnitsPadded(char16_t* d, const char16_t* s, size_t n) noexcept;
#if defined(__SSE2__)
  static size_t CopyToEscapeStop(const char16_t* p, char16_t* d) noexcept;
#endif
};

inline WordBits BaselineScan::ClassifyBlock(const char16_t* p, size_t count) noexcept {
  const uint32_t inLine = LowBits<16>(count);
  const uint32_t remInLine = count > 2 ? LowBits<16>(count - 2) : 0;
#if defined(__SSE2__)
  const __m128i below33 = _mm_set1_epi16(33), nbsp = _mm_set1_epi16(160), dot = _mm_set1_epi16(46),
                open = _mm_set1_epi16(40), close = _mm_set1_epi16(41), quote = _mm_set1_epi16(39),
                r = _mm_set1_epi16(82), e = _mm_set1_epi16(69), m = _mm_set1_epi16(77),
                comma = _mm_set1_epi16(44), high = _mm_set1_epi16(static_cast<short>(0xFF80));
  auto load = [p](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  auto ends = [&](__m128i v) {
    // Signed, codes from 32768 up are negative: one compare takes them with those below 33.
    __m128i hit = _mm_or_si128(_mm_cmplt_epi16(v, below33), _mm_cmpeq_epi16(v, nbsp));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi16(v, dot), _mm_cmpeq_epi16(v, open)));
    return _mm_or_si128(hit, _mm_cmpeq_epi16(v, close));
  };
  auto odd = [&](__m128i v) {
    const __m128i wide = _mm_andnot_si128(_mm_cmpeq_epi16(v, nbsp),
                                          _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128()),
                                                        _mm_set1_epi16(-1)));
    return _mm_or_si128(wide, _mm_cmpeq_epi16(v, comma));
  };
  auto rem = [&](size_t at) {
    return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(load(at), r), _mm_cmpeq_epi16(load(at + 1), e)),
                         _mm_cmpeq_epi16(load(at + 2), m));
  };
  auto bits = [](__m128i low, __m128i high8) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high8)));
  };
  const __m128i a = load(0), b = load(8);
  WordBits result;
  result.ends = bits(ends(a), ends(b)) & inLine;
  result.odd = bits(odd(a), odd(b)) & inLine;
  result.marks = (bits(_mm_cmpeq_epi16(a, quote), _mm_cmpeq_epi16(b, quote)) & inLine) | (bits(rem(0), rem(8)) & remInLine);
  return result;
#else
  WordBits bits{0, 0, 0};
  uint32_t quotes = 0, rems = 0;
  for (unsigned j = 0; j < 16; ++j) {
    const char16_t c = p[j];
    if (c < 33 || c >= 32768 || c == 160 || c == 46 || c == 40 || c == 41) bits.ends |= 1u << j;
    if (c == 44 || (c >= 128 && c != 160)) bits.odd |= 1u << j;
    if (c == 39) quotes |= 1u << j;
    if (c == 82 && p[j + 1] == 69 && p[j + 2] == 77) rems |= 1u << j;
  }
  bits.ends &= inLine;
  bits.odd &= inLine;
  bits.marks = (quotes & inLine) | (rems & remInLine);
  return bits;
#endif
}

inline VbUnitBits BaselineScan::ClassifyVb(const char16_t* p) noexcept {
#if defined(__SSE2__)
  // Codes below 127 keep their value in a byte; the others pack to 127 (to 32767) or to a byte with
  // its sign bit set, which `high` takes.
  const __m128i x = _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
  auto is = [x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  auto bits = [](__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); };
  // Ranges by one signed compare: the shift puts the range's first code at -128.
  const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(x, _mm_set1_epi8(32)), _mm_set1_epi8(128 - 'a')),
                                        _mm_set1_epi8(-128 + 26));
  const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(256 - 128 - '0'))), _mm_set1_epi8(-128 + 10));
  const __m128i quote = is('"');
  VbUnitBits result;
  result.name = bits(_mm_or_si128(_mm_or_si128(letter, digit), is('_')));
  result.blank = bits(_mm_cmplt_epi8(x, _mm_set1_epi8(33)));
  result.quote = bits(quote);
  result.hard = bits(_mm_or_si128(_mm_or_si128(quote, is('\'')), is('[')));
  // "<" and ">" differ in one bit.
  result.escape = bits(_mm_or_si128(_mm_or_si128(is('\t'), is('&')),
                                    _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(2)), _mm_set1_epi8('>'))));
  result.cr = bits(is('\r'));
  result.high = bits(x) | bits(is(127));
  return result;
#else
  VbUnitBits result{};
  for (unsigned j = 0; j < kBlock; ++j) {
    const char16_t c = p[j];
    const uint32_t bit = 1u << j;
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_') result.name |= bit;
    if (c < 33) result.blank |= bit;
    if (c == u'"') result.quote |= bit;
    if (c == u'"' || c == u'\'' || c == u'[') result.hard |= bit;
    if (c == u'\t' || c == u'&' || c == u'<' || c == u'>') result.escape |= bit;
    if (c == u'\r') result.cr |= bit;
    if (c >= 127) result.high |= bit;
  }
  return result;
#endif
}

#if defined(__SSE2__)
// Stores the eight units at `p` to `d`, each space that follows a space or an LF as a no-break
// space (160), and returns the position among them of the first that the escaper must rewrite
// otherwise or that may end the line: a tab, "&", "<", ">", a code from 128 to 32767, a CR. 8 when
// none. p[-1] must be readable.
inline size_t BaselineScan::CopyToEscapeStop(const char16_t* p, char16_t* d) noexcept {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
  const __m128i space = _mm_set1_epi16(32);
  const __m128i noBreak = _mm_and_si128(_mm_cmpeq_epi16(v, space), _mm_or_si128(_mm_cmpeq_epi16(before, space),
                                                                             _mm_cmpeq_epi16(before, _mm_set1_epi16(10))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                   _mm_or_si128(_mm_andnot_si128(noBreak, v), _mm_and_si128(noBreak, _mm_set1_epi16(160))));
  __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(9)), _mm_cmpeq_epi16(v, _mm_set1_epi16(38))),
                             _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(60)), _mm_cmpeq_epi16(v, _mm_set1_epi16(62))));
  hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(127)), _mm_cmpeq_epi16(v, _mm_set1_epi16(13))));
  const int mask = _mm_movemask_epi8(hit);
  return mask ? static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2 : 8;
}
#endif

inline char16_t* BaselineScan::CopyUnitsPadded(char16_t* d, const char16_t* s, size_t n) noexcept {
#if defined(__SSE2__)
  auto move = [d, s](size_t k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
  };
  move(0);
  move(8);
  for (size_t k = 16; k < n; k += 8) move(k);
#else
  std::memcpy(d, s, n * sizeof(char16_t));
#endif
  return d + n;
}

}  // namespace vindral::scan
