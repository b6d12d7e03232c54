#include "AccurateColorizer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CharacterScan.h"
#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineEscaper.h"
#include "LineNumbering.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

bool HoldsCr(TextView text) { return text.find(u'\r') != TextView::npos; }

LineColorizer::PaddedText Padded(TextView text) {
  LineColorizer::PaddedText padded{Text(text), text.size()};
  padded.text.append(scan::kCopyOverrun, u'\0');
  return padded;
}

}  // namespace

AccurateColorizer::AccurateColorizer(const Markup& markup, TextView codeString, const KeyWordTable& keyWords,
                                     VbLineLexer::Dialect dialect, EscapedWidths widths, scan::Vectors vectors)
    : markup_(markup),
      keyWords_(keyWords),
      lexer_(dialect),
      blockLexer_(dialect),
      widths_(widths),
      markString_(!codeString.empty()),
      markupHasCr_(HoldsCr(markup.codeBlue) || HoldsCr(markup.codeGreen) || HoldsCr(markup.codeEndTag) ||
                   HoldsCr(markup.codeLine) || HoldsCr(codeString) || (markup.numbers && markup.numbers->HoldsCr())),
      codeBlue_(Padded(markup.codeBlue)),
      codeGreen_(Padded(markup.codeGreen)),
      codeString_(Padded(codeString)),
      codeEndTag_(Padded(markup.codeEndTag)),
      codeLine_(Padded(markup.codeLine)),
      longestOpener_(std::max({codeBlue_.size, codeGreen_.size, codeString_.size})),
      quickBits_(keyWords.QuickBits()),
      avx2_(VINDRAL_HAS_AVX2_SCAN && vectors == scan::Vectors::Avx2),
      tab_(Padded(TextView())) {}

void AccurateColorizer::LookUp(const SourceLine& line, const VbToken& word, uint32_t index, uint32_t previousBegin,
                               uint32_t previousEnd) {
  const char16_t* const w = line.units + word.begin;
  const size_t n = word.end - word.begin;
  // The previous word is passed with the unit after it, which the context test drops.
  WordPlace place(static_cast<int32_t>(index < 2 ? index : 2),
                  index ? TextView(line.units + previousBegin, previousEnd - previousBegin + 1) : TextView());
  // A word holds no follow character but for letters from 32768 up, which must not end it.
  auto find = [&](TextView text) {
    return word.ascii ? keyWords_.Find(text, place) : keyWords_.FindWhole(text, place);
  };
  KeyWordTable::Match match;
  if (word.typeChar) {
    // String$ is String with a type character: the word as it stands, else without it.
    match = find(TextView(w, n));
    if (match.entry < 0) {
      const uint8_t flags = match.procedureFlags;
      match = find(TextView(w, n - 1));
      match.procedureFlags |= flags;
    }
  } else if (!word.ascii) {
    match = keyWords_.FindWhole(TextView(w, n), place);
  } else {
    // Most words have 8 units of the text after their start: the inline probe of the colorizer.
    match = word.begin + 8 <= line.readable ? keyWords_.FindOnePadded(TextView(w, n), place, 1)
                                            : keyWords_.FindSimple(TextView(w, n), place);
  }
  flags_ |= match.procedureFlags;
  if (match.entry >= 0) marks_.push_back(Mark{word.begin, word.end, MarkKind::KeyWord, 0, word.ascii && w[n - 1] != u'&'});
}

namespace {

// The first position from `i` on, before `n`, whose unit the escaping writes as other than one
// unit: a tab, "&", "<", ">" or a code from 128 to 32767 (`plain`: a tab only). `n` when none.
size_t NextWideUnitPlain(const char16_t* p, size_t i, size_t n, bool plain) noexcept {
  for (; i < n; ++i) {
    const char16_t c = p[i];
    if (c == 9 || (!plain && (c == 38 || c == 60 || c == 62 || (c >= 128 && c < 32768)))) return i;
  }
  return n;
}

// NextWideUnitPlain, eight units at a time where SSE2 exists.
size_t NextWideUnit(const char16_t* p, size_t i, size_t n, bool plain) noexcept {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi16(9), amp = _mm_set1_epi16(38), lt = _mm_set1_epi16(60),
                gt = _mm_set1_epi16(62), ascii = _mm_set1_epi16(127);
  const __m128i keep = plain ? _mm_setzero_si128() : _mm_set1_epi16(-1);
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i wide = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                                _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpgt_epi16(v, ascii)));  // signed: to 32767
    wide = _mm_or_si128(_mm_and_si128(wide, keep), _mm_cmpeq_epi16(v, tab));
    if (const int mask = _mm_movemask_epi8(wide)) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
  }
#endif
  return NextWideUnitPlain(p, i, n, plain);
}

// The first CR from `i` on, before `n`; `n` when none.
size_t NextCr(const char16_t* p, size_t i, size_t n) noexcept {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(13);
  // Sixteen units a step through a long line; then eight.
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), cr);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)), cr);
    if (const int mask = _mm_movemask_epi8(_mm_packs_epi16(a, b))) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, cr))) return i + static_cast<size_t>(__builtin_ctz(mask)) / 2;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == 13) return i;
  return n;
}

// The standard escaping of the units p[i] to p[end - 1] of a line free of CR, written at `d`;
// returns the end of what it wrote. As in EscapeLine, a space at the line start (p[0]) or after a
// space or LF becomes a no-break space. Reads units up to p[readable - 1], and p[-1] when
// `front` (the LF in front of the line); reads `tab` and writes at `d` up to kCopyOverrun units
// past their ends.
[[gnu::always_inline]] inline char16_t* EscapeRun(const char16_t* p, size_t i, size_t end, size_t readable, bool front, TextView tab,
                    char16_t* d) noexcept {
  while (i < end) {
#if defined(__SSE2__)
    if ((i > 0 || front) && i + 8 <= readable) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
      const __m128i wide = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(9)), _mm_cmpeq_epi16(v, _mm_set1_epi16(38))),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(60)), _mm_cmpeq_epi16(v, _mm_set1_epi16(62))),
                       _mm_cmpgt_epi16(v, _mm_set1_epi16(127))));  // signed: 128 to 32767
      const __m128i hard = _mm_and_si128(
          _mm_cmpeq_epi16(v, _mm_set1_epi16(32)),
          _mm_or_si128(_mm_cmpeq_epi16(before, _mm_set1_epi16(32)), _mm_cmpeq_epi16(before, _mm_set1_epi16(10))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi16(v, _mm_and_si128(hard, _mm_set1_epi16(128))));
      const size_t lanes = end - i < 8 ? end - i : 8;
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(wide)) & ((1u << (2 * lanes)) - 1);
      if (!mask) {
        i += lanes;
        d += lanes;
        continue;
      }
      const size_t at = static_cast<size_t>(__builtin_ctz(mask)) / 2;
      i += at;
      d += at;
    }
#endif
    const char16_t c = p[i];
    if (c == 9) {
      d = scan::BaselineScan::CopyUnitsPadded(d, tab.data(), tab.size());
    } else if (detail::IsReferenced(c)) {
      d = detail::PutCharacterReference(c, d);
    } else {
      const char16_t before = i ? p[i - 1] : char16_t{10};
      *d++ = c == 32 && (before == 32 || before == 10) ? char16_t{160} : c;
    }
    ++i;
  }
  return d;
}

// CopyUnitsPadded for markup, which stays readable for kCopyOverrun units past its end: markup of
// at most 32 units (most openers and end tags) takes four vector moves and no loop.
[[gnu::always_inline]] inline char16_t* PutPadded(char16_t* d, const LineColorizer::PaddedText& piece) noexcept {
#if defined(__SSE2__)
  static_assert(scan::kCopyOverrun >= 32);
  if (piece.size <= 32) {
    const char16_t* const s = piece.text.data();
    for (size_t k = 0; k < 32; k += 8)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
    return d + piece.size;
  }
#endif
  return scan::BaselineScan::CopyUnitsPadded(d, piece.text.data(), piece.size);
}

// The most units ColorizeSourceLine makes room for at once; a longer line goes the escaped way.
// Room for a whole piece of a long line cut for the workers (a little over kPieceUnits source
// units, at most eight output units each), which would otherwise be escaped into a copy first.
constexpr size_t kDirectRoom = size_t{1} << 21;

// PutPadded with the vectors of `Scan`.
template <class Scan>
[[gnu::always_inline]] inline char16_t* Put(char16_t* d, const LineColorizer::PaddedText& piece) noexcept {
#if VINDRAL_HAS_AVX2_SCAN
  if constexpr (std::is_same_v<Scan, scan::Avx2Scan>) return scan::Avx2Scan::CopyUnitsPadded(d, piece.text.data(), piece.size);
#endif
  return PutPadded(d, piece);
}

// The units p[from] to p[to - 1] of a line within the text (p[-1] is readable), none of which the
// escaping rewrites but a space, at `d`: as in EscapeRun, a space after a space or an LF becomes a
// no-break space. Vectors of Scan's escape step: reads p[from - 1] and up to a step past
// p[to - 1], writes up to a step past what it copies.
template <class Scan>
[[gnu::always_inline]] inline char16_t* CopySpaced(const char16_t* p, size_t from, size_t to, char16_t* d) noexcept {
  if (from == to) return d;
  if constexpr (Scan::kEscapeStep > 0) {
    for (size_t k = from; k < to; k += Scan::kEscapeStep) Scan::CopyToEscapeStop(p + k, d + (k - from));
    return d + (to - from);
  } else {
    for (; from < to; ++from) {
      const char16_t c = p[from], before = p[from - 1];
      *d++ = c == 32 && (before == 32 || before == 10) ? char16_t{160} : c;
    }
    return d;
  }
}

}  // namespace

template <class Scan, class Masks>
char16_t* AccurateColorizer::EscapeMasked(const Masks& masks, const char16_t* p, size_t from, size_t to,
                                          size_t& nextEscape, char16_t* d) const noexcept {
  // Most runs hold no unit to rewrite but spaces.
  if (nextEscape >= to) return CopySpaced<Scan>(p, from, to, d);
  while (from < to) {
    const size_t stop = std::min(nextEscape, to);
    d = CopySpaced<Scan>(p, from, stop, d);
    if (stop == to) break;
    const char16_t c = p[stop];
    d = c == u'\t' ? Put<Scan>(d, tab_) : detail::PutCharacterReference(c, d);
    from = stop + 1;
    nextEscape = masks.Next(masks.escape, from);
  }
  return d;
}

template <class Scan>
size_t AccurateColorizer::ColorizeBlockLine(const char16_t* p, size_t readable, CodeWriter& out) {
  const size_t n = ClassifyLine<Scan>(p, readable, masks_);
  const size_t width = std::max<size_t>(8, tab_.size);  // the most a unit escapes to
  if (n == VbLineMasks::kNoLine || n * width > kDirectRoom) return TextView::npos;
  WriteMaskedLine<Scan>(p, n, readable, masks_, blockMarks_.data(), out.DirectLineEndSize(), out);
  return n;
}

struct AccurateColorizer::LongLineStore {
  VbLongLineMasks masks;
  // A mark per unit at most, but a few in most lines: left unwritten, the rest of the room costs
  // no memory.
  std::unique_ptr<BlockMark[]> marks;
  size_t markRoom = 0;
  std::vector<char16_t> copy;  // the line, when it must be read from a copy

  // Twice the room asked for: the pieces of a long line differ a little in length, and each
  // slightly longer one would otherwise take fresh pages.
  void MakeMarkRoom(size_t n) {
    if (markRoom >= n) return;
    marks = std::make_unique_for_overwrite<BlockMark[]>(2 * n);
    markRoom = 2 * n;
  }
};

AccurateColorizer::LongLineStore& AccurateColorizer::LongLines() {
  thread_local LongLineStore store;
  return store;
}

template <class Scan>
size_t AccurateColorizer::ColorizeLongLine(const char16_t* p, size_t n, size_t readable, bool front,
                                           CodeWriter& out) {
  const size_t width = std::max<size_t>(8, tab_.size);
  if (n < VbLineMasks::kUnits || n * width > kDirectRoom) return TextView::npos;
  LongLineStore& store = LongLines();
  const bool lineEnd = n < readable;
  const char16_t* line = p;
  size_t lineReadable = readable;
  if (!front || !lineEnd || n + scan::kCopyOverrun > readable) {
    // The copy stands as a line within a text: an LF in front, its line end and room after it.
    std::vector<char16_t>& copy = store.copy;
    copy.resize(1 + n + 2 + scan::kCopyOverrun);
    copy[0] = u'\n';
    std::char_traits<char16_t>::copy(copy.data() + 1, p, n);
    std::char_traits<char16_t>::copy(copy.data() + 1 + n, u"\r\n", 2);
    std::fill(copy.begin() + static_cast<std::ptrdiff_t>(3 + n), copy.end(), u'\0');
    line = copy.data() + 1;
    lineReadable = copy.size() - 1;
  }
  store.masks.MakeRoom(n / 64);
  if (ClassifyLine<Scan>(line, lineReadable, store.masks) != n) return TextView::npos;
  store.MakeMarkRoom(n);
  WriteMaskedLine<Scan>(line, n, lineReadable, store.masks, store.marks.get(), lineEnd ? out.DirectLineEndSize() : 0,
                        out);
  return n;
}

template <class Scan>
size_t AccurateColorizer::ColorizeLineInPlace(const char16_t* p, size_t limit, size_t readable, size_t after,
                                              CodeWriter& out) {
  LongLineStore& store = LongLines();
  store.masks.MakeRoom(limit / 64);
  const size_t n = ClassifyLineUpTo<Scan>(p, limit, readable + after, store.masks);
  const size_t width = std::max<size_t>(8, tab_.size);
  if (n == VbLineMasks::kNoLine || (n == limit && limit != readable) || n * width > kDirectRoom) return TextView::npos;
  // A name that runs to the text end is told from what follows it (in a copy, the CR put there).
  if (n == readable && n > 0 && store.masks.Has(store.masks.name, n - 1)) return TextView::npos;
  store.MakeMarkRoom(n);
  WriteMaskedLine<Scan>(p, n, readable + after, store.masks, store.marks.get(),
                        n < readable ? out.DirectLineEndSize() : 0, out);
  return n;
}

size_t AccurateColorizer::ColorizeLineInPlaceBaseline(const char16_t* p, size_t limit, size_t readable,
                                                      size_t after, CodeWriter& out) {
  return ColorizeLineInPlace<scan::BaselineScan>(p, limit, readable, after, out);
}

size_t AccurateColorizer::ColorizeLongLineBaseline(const char16_t* p, size_t n, size_t readable, bool front,
                                                   CodeWriter& out) {
  return ColorizeLongLine<scan::BaselineScan>(p, n, readable, front, out);
}

template <class Scan, class Masks>
void AccurateColorizer::WriteMaskedLine(const char16_t* p, size_t n, size_t readable, const Masks& masks,
                                        BlockMark* marks, size_t lineEndSize, CodeWriter& out) {
  const size_t width = std::max<size_t>(8, tab_.size);  // the most a unit escapes to
  // LexLine, with the lookup of most words inline.
  size_t count = 0;
  auto mark = [&](const VbToken& token, MarkKind kind, bool plain) {
    marks[count++] = BlockMark{token.begin, token.end, kind, plain};
  };
  flags_ = 0;
  uint32_t words = 0, previousBegin = 0, previousEnd = 0;
  const SourceLine line{p, n, true, readable};
  blockLexer_.Lex(p, n, masks, state_, [&](const VbToken& token) {
    const char16_t* const w = p + token.begin;
    const size_t length = token.end - token.begin;
    switch (token.kind) {
      case VbToken::Kind::Word:
        if (!token.ascii || token.typeChar) {
          // Brackets and type characters: LookUp, which marks into marks_.
          marks_.clear();
          LookUp(line, token, words, previousBegin, previousEnd);
          if (!marks_.empty()) mark(token, MarkKind::KeyWord, marks_[0].plain);
        } else if (KeyWordTable::QuickTest(quickBits_, w, length) & 1) {
          // As LookUp finds such a word, making its place only when a context list asks.
          const KeyWordTable::Match match = keyWords_.FindOnePadded(TextView(w, length), [&] {
            return WordPlace(static_cast<int32_t>(words < 2 ? words : 2),
                             words ? TextView(p + previousBegin, previousEnd - previousBegin + 1) : TextView());
          });
          flags_ |= match.procedureFlags;
          if (match.entry >= 0) mark(token, MarkKind::KeyWord, true);
        }
        [[fallthrough]];
      case VbToken::Kind::MemberName:
        ++words;
        previousBegin = token.begin;
        previousEnd = token.end;
        break;
      case VbToken::Kind::String:
        if (markString_) mark(token, MarkKind::String, false);
        break;
      case VbToken::Kind::Comment:
        mark(token, MarkKind::Comment, false);
        break;
    }
  });

  const size_t room = n * width + scan::kCopyOverrun + codeLine_.size +
                      (markup_.numbers ? markup_.numbers->Size() : 0) +
                      count * (longestOpener_ + codeEndTag_.size) + lineEndSize;
  char16_t* const first = out.Room(room);
  char16_t* d = first;
  if (WantsSeparator()) d = Put<Scan>(d, codeLine_);
  if (markup_.numbers) d = markup_.numbers->Put(d);
  size_t runStart = 0;
  size_t nextEscape = masks.Next(masks.escape, 0);
  // The openers by kind, without a branch on it.
  const LineColorizer::PaddedText* const openers[] = {&codeBlue_, &codeString_, &codeGreen_};
  static_assert(static_cast<int>(MarkKind::KeyWord) == 0 && static_cast<int>(MarkKind::String) == 1 &&
                static_cast<int>(MarkKind::Comment) == 2);
  for (size_t m = 0; m < count; ++m) {
    const BlockMark& mark = marks[m];
    d = EscapeMasked<Scan>(masks, p, runStart, mark.begin, nextEscape, d);
    d = Put<Scan>(d, *openers[static_cast<size_t>(mark.kind)]);
    d = mark.plain ? Scan::CopyUnitsPadded(d, p + mark.begin, mark.end - mark.begin)
                   : EscapeMasked<Scan>(masks, p, mark.begin, mark.end, nextEscape, d);
    d = Put<Scan>(d, codeEndTag_);
    runStart = mark.end;
  }
  d = EscapeMasked<Scan>(masks, p, runStart, n, nextEscape, d);
  d = Scan::CopyUnitsPadded(d, out.DirectLineEnd(), lineEndSize);
  out.Commit(static_cast<size_t>(d - first));
}

template <class Scan>
size_t AccurateColorizer::ColorizeBlockLines(TextView text, size_t start, CodeWriter& out) {
  // A line the block lexer takes has units after its line end: the text goes on.
  for (;;) {
    const size_t n = ColorizeBlockLine<Scan>(text.data() + start, text.size() - start, out);
    if (n == TextView::npos) return start;
    start += n + 2;
  }
}

#if VINDRAL_HAS_AVX2_SCAN
VINDRAL_AVX2_LOOP size_t AccurateColorizer::ColorizeBlockLinesAvx2(TextView text, size_t start, CodeWriter& out) {
  return ColorizeBlockLines<scan::Avx2Scan>(text, start, out);
}

VINDRAL_AVX2_LOOP size_t AccurateColorizer::ColorizeBlockLineAvx2(const char16_t* p, size_t readable, CodeWriter& out) {
  return ColorizeBlockLine<scan::Avx2Scan>(p, readable, out);
}

VINDRAL_AVX2_LOOP size_t AccurateColorizer::ColorizeLineInPlaceAvx2(const char16_t* p, size_t limit, size_t readable,
                                                                    size_t after, CodeWriter& out) {
  return ColorizeLineInPlace<scan::Avx2Scan>(p, limit, readable, after, out);
}

VINDRAL_AVX2_LOOP size_t AccurateColorizer::ColorizeLongLineAvx2(const char16_t* p, size_t n, size_t readable,
                                                                 bool front, CodeWriter& out) {
  return ColorizeLongLine<scan::Avx2Scan>(p, n, readable, front, out);
}
#else
size_t AccurateColorizer::ColorizeBlockLinesAvx2(TextView text, size_t start, CodeWriter& out) {
  return ColorizeBlockLines<scan::BaselineScan>(text, start, out);
}

size_t AccurateColorizer::ColorizeBlockLineAvx2(const char16_t* p, size_t readable, CodeWriter& out) {
  return ColorizeBlockLine<scan::BaselineScan>(p, readable, out);
}

size_t AccurateColorizer::ColorizeLineInPlaceAvx2(const char16_t* p, size_t limit, size_t readable, size_t after,
                                                  CodeWriter& out) {
  return ColorizeLineInPlaceBaseline(p, limit, readable, after, out);
}

size_t AccurateColorizer::ColorizeLongLineAvx2(const char16_t* p, size_t n, size_t readable, bool front,
                                               CodeWriter& out) {
  return ColorizeLongLineBaseline(p, n, readable, front, out);
}
#endif

bool AccurateColorizer::DirectWay(TextView tabReplacement, const CodeWriter& out) {
  if (widths_.plain || markupHasCr_ || !decorations_.empty() || !out.AcceptsDirect()) return false;
  if (tabReplacement.data() != tabOf_ || tabReplacement.size() != tab_.size) {
    tab_ = Padded(tabReplacement);
    tabOf_ = tabReplacement.data();
  }
  return true;
}

size_t AccurateColorizer::ColorizeSourceLines(TextView text, size_t start, TextView tabReplacement, CodeWriter& out) {
  // Nothing the lines write changes the way: they hold no CR but in their line ends.
  if (start == 0 || !DirectWay(tabReplacement, out)) return start;
  return avx2_ ? ColorizeBlockLinesAvx2(text, start, out) : ColorizeBlockLines<scan::BaselineScan>(text, start, out);
}

size_t AccurateColorizer::ColorizeSourceLine(TextView text, size_t start, TextView tabReplacement, CodeWriter& out) {
  if (!DirectWay(tabReplacement, out)) return TextView::npos;
  const char16_t* const p = text.data() + start;
  const size_t readable = text.size() - start;
  // Of a piece of a longer text: the units past its end that may be read, and whether the unit
  // in front of it may stand for the LF that a copy of the line would put there (which only a
  // space at the line start asks after).
  const char16_t* const textEnd = text.data() + text.size();
  const size_t after = within_.empty() ? 0 : static_cast<size_t>(within_.data() + within_.size() - textEnd);
  const bool front = start > 0 || (!within_.empty() && text.data() > within_.data() && readable > 0 &&
                                   (p[0] != u' ' || p[-1] == u' ' || p[-1] == u'\n'));
  // Most lines are of codes below 127: the block lexer reads them (but the first, which p[-1]
  // does not lead). A line too long for it, as each piece of a long line is, goes on at once.
  const bool mayBeShort = readable < VbLineMasks::kUnits || NextCr(p, 0, VbLineMasks::kUnits) < VbLineMasks::kUnits;
  if (front && mayBeShort) {
    const size_t blockLine = avx2_ ? ColorizeBlockLineAvx2(p, readable, out)
                                   : ColorizeBlockLine<scan::BaselineScan>(p, readable, out);
    if (blockLine != TextView::npos) return start + blockLine;
  }
  // The line up to its CR, or to the text end; a CR that ends no line, or a line too long to be
  // written straight, goes the escaped way.
  const size_t limit = std::min(readable, kDirectRoom / 8);
  if (front && after >= scan::kCopyOverrun) {
    // The text goes on: the line is read where it stands, its end found as it is classified.
    const size_t inPlace = avx2_ ? ColorizeLineInPlaceAvx2(p, limit, readable, after, out)
                                 : ColorizeLineInPlaceBaseline(p, limit, readable, after, out);
    if (inPlace != TextView::npos) return start + inPlace;
  }
  const size_t n = NextCr(p, 0, limit);
  if (n == limit ? limit != readable : !(n + 1 < readable && p[n + 1] == 10)) return TextView::npos;
  const size_t longLine = avx2_ ? ColorizeLongLineAvx2(p, n, readable, front, out)
                                : ColorizeLongLineBaseline(p, n, readable, front, out);
  if (longLine != TextView::npos) return start + longLine;
  const size_t unitLine = ColorizeUnitLine(p, n, readable, front, out);
  return unitLine == TextView::npos ? TextView::npos : start + unitLine;
}

size_t AccurateColorizer::ColorizeUnitLine(const char16_t* p, size_t n, size_t readable, bool front,
                                           CodeWriter& out) {
  const size_t width = std::max<size_t>(8, tab_.size);  // the most a unit escapes to
  if (n * width > kDirectRoom) return TextView::npos;
  LexLine(SourceLine{p, n, front, readable});
  const TextView tab(tab_.text.data(), tab_.size);

  const size_t lineEndSize = n != readable ? out.DirectLineEndSize() : 0;
  const size_t room = n * width + scan::kCopyOverrun + codeLine_.size +
                      (markup_.numbers ? markup_.numbers->Size() : 0) +
                      marks_.size() * (longestOpener_ + codeEndTag_.size) + lineEndSize;
  char16_t* const first = out.Room(room);
  char16_t* d = first;
  auto put = [&d](const LineColorizer::PaddedText& piece) { d = PutPadded(d, piece); };
  if (WantsSeparator()) put(codeLine_);
  if (markup_.numbers) d = markup_.numbers->Put(d);
  size_t runStart = 0;
  for (const Mark& mark : marks_) {
    d = EscapeRun(p, runStart, mark.begin, readable, front, tab, d);
    put(Opener(mark.kind));
    if (mark.plain && mark.end + scan::kCopyOverrun <= readable) {
      d = scan::BaselineScan::CopyUnitsPadded(d, p + mark.begin, mark.end - mark.begin);
    } else {
      d = EscapeRun(p, mark.begin, mark.end, readable, front, tab, d);
    }
    put(codeEndTag_);
    runStart = mark.end;
  }
  d = EscapeRun(p, runStart, n, readable, front, tab, d);
  d = scan::BaselineScan::CopyUnitsPadded(d, out.DirectLineEnd(), lineEndSize);
  out.Commit(static_cast<size_t>(d - first));
  return n;
}

void AccurateColorizer::MapToEscaped(const SourceLine& source, size_t escapedLength) {
  // Marks are in order: one walk over the units the escaping rewrote, found in one pass up to the
  // last mark, adds what it wrote beyond one unit for each. Marks far outnumber such units in a
  // long line that holds any.
  const char16_t* const p = source.units;
  const size_t upTo = marks_.back().end;
  wide_.clear();
  for (size_t at = NextWideUnit(p, 0, upTo, widths_.plain); at < upTo;
       at = NextWideUnit(p, at + 1, upTo, widths_.plain))
    wide_.push_back(static_cast<uint32_t>(at));
  size_t next = 0;      // the first rewritten unit not yet counted
  ptrdiff_t extra = 0;  // what the counted ones took beyond one unit each
  auto map = [&](uint32_t position) {
    for (; next < wide_.size() && wide_[next] < position; ++next)
      extra += static_cast<ptrdiff_t>(widths_.Of(p[wide_[next]])) - 1;
    return static_cast<uint32_t>(static_cast<ptrdiff_t>(position) + extra);
  };
  for (Mark& mark : marks_) {
    mark.begin = map(mark.begin);
    // A comment, or an unclosed string, ends where the line does.
    mark.end = mark.end == source.length ? static_cast<uint32_t>(escapedLength) : map(mark.end);
  }
}

void AccurateColorizer::AddDecorations() {
  merged_.clear();
  size_t m = 0;
  for (uint32_t d = 0; d < decorations_.size(); ++d) {
    const Decoration& decoration = decorations_[d];
    while (m < marks_.size() && marks_[m].end <= decoration.begin && marks_[m].begin < decoration.begin)
      merged_.push_back(marks_[m++]);
    const bool overlaps = m < marks_.size() && marks_[m].begin < decoration.end && decoration.begin < marks_[m].end;
    if (!overlaps) merged_.push_back(Mark{decoration.begin, decoration.end, MarkKind::Decoration, d});
  }
  merged_.insert(merged_.end(), marks_.begin() + static_cast<std::ptrdiff_t>(m), marks_.end());
  marks_.swap(merged_);
}

const LineColorizer::PaddedText& AccurateColorizer::Opener(MarkKind kind) const noexcept {
  return kind == MarkKind::KeyWord ? codeBlue_ : kind == MarkKind::String ? codeString_ : codeGreen_;
}

bool AccurateColorizer::WantsSeparator() const noexcept {
  return markup_.separator && (flags_ & (kProcFunction | kProcSub | kProcProperty)) &&
         !(flags_ & (kProcExit | kProcEnd));
}

void AccurateColorizer::LexLine(const SourceLine& source) {
  marks_.clear();
  flags_ = 0;
  uint32_t words = 0;
  // The previous word's place, kept apart: a copy of the whole token would wait on its stores.
  uint32_t previousBegin = 0, previousEnd = 0;
  lexer_.Lex(source.units, source.length, source.readable, state_, [&](const VbToken& token) {
    switch (token.kind) {
      case VbToken::Kind::Word:
        // Most words fail the table's quick test: no lookup, no procedure flag.
        if (!token.ascii || !(token.begin > 0 || source.frontReadable) ||
            (KeyWordTable::QuickTest(quickBits_, source.units + token.begin, token.end - token.begin) & 1) ||
            token.typeChar)
          LookUp(source, token, words, previousBegin, previousEnd);
        [[fallthrough]];
      case VbToken::Kind::MemberName:
        ++words;
        previousBegin = token.begin;
        previousEnd = token.end;
        break;
      case VbToken::Kind::String:
        if (markString_) marks_.push_back(Mark{token.begin, token.end, MarkKind::String});
        break;
      case VbToken::Kind::Comment:
        marks_.push_back(Mark{token.begin, token.end, MarkKind::Comment});
        break;
    }
  });
}

void AccurateColorizer::ColorizeLine(const SourceLine& source, const EscapedLine& escaped, bool lineEnd,
                                     CodeWriter& out) {
  LexLine(source);
  const bool decorated = !decorations_.empty();
  if (decorated) AddDecorations();
  // Escaping keeps every unit's width unless the line holds a unit it rewrites to more (or, with
  // an empty tab replacement, fewer) units.
  if (!marks_.empty() && (escaped.length != source.length || widths_.tabReplacement == 0))
    MapToEscaped(source, escaped.length);
  if (!decorated && !escaped.holdsCr && !markupHasCr_ && out.AcceptsDirect()) {
    WriteDirect(escaped, lineEnd, out);
  } else {
    WriteScanned(escaped, out);
    if (lineEnd) out.WriteLineEnd();
  }
  decorations_ = {};
}

void AccurateColorizer::EmptyLines(size_t count, CodeWriter& out) {
  if (count == 0) return;
  state_ = VbLineLexer::State();
  out.WriteLineEnds(count);
}

void AccurateColorizer::WriteDirect(const EscapedLine& line, bool lineEnd, CodeWriter& out) {
  const size_t lineEndSize = lineEnd ? out.DirectLineEndSize() : 0;
  const size_t room = line.length + scan::kCopyOverrun + codeLine_.size +
                      (markup_.numbers ? markup_.numbers->Size() : 0) +
                      marks_.size() * (longestOpener_ + codeEndTag_.size) + lineEndSize;
  char16_t* const start = out.Room(room);
  char16_t* d = start;
  auto copy = [&d](const char16_t* units, size_t n) { d = scan::BaselineScan::CopyUnitsPadded(d, units, n); };
  auto put = [&copy](const LineColorizer::PaddedText& piece) { copy(piece.text.data(), piece.size); };
  if (WantsSeparator()) put(codeLine_);
  if (markup_.numbers) d = markup_.numbers->Put(d);
  size_t runStart = 0;
  for (const Mark& mark : marks_) {
    copy(line.units + runStart, mark.begin - runStart);
    put(Opener(mark.kind));
    copy(line.units + mark.begin, mark.end - mark.begin);
    put(codeEndTag_);
    runStart = mark.end;
  }
  copy(line.units + runStart, line.length - runStart);
  copy(out.DirectLineEnd(), lineEndSize);
  out.Commit(static_cast<size_t>(d - start));
}

void AccurateColorizer::WriteScanned(const EscapedLine& line, CodeWriter& out) {
  const TextView units(line.units, line.length);
  if (WantsSeparator()) out.Write(markup_.codeLine);
  if (markup_.numbers) markup_.numbers->Write(out);
  size_t runStart = 0;
  for (const Mark& mark : marks_) {
    out.Write(units.substr(runStart, mark.begin - runStart));
    if (mark.kind == MarkKind::Decoration) {
      const Decoration& decoration = decorations_[mark.decoration];
      out.Write(decoration.open);
      out.Write(units.substr(mark.begin, mark.end - mark.begin));
      out.Write(decoration.close);
      runStart = mark.end;
      continue;
    }
    const LineColorizer::PaddedText& opener = Opener(mark.kind);
    out.Write(TextView(opener.text.data(), opener.size));
    out.Write(units.substr(mark.begin, mark.end - mark.begin));
    out.Write(markup_.codeEndTag);
    runStart = mark.end;
  }
  out.Write(units.substr(runStart));
}

}  // namespace vindral
