#include "LineColorizer.h"

#include <cstring>

#include "CharacterScan.h"
#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineEscaper.h"
#include "LineNumbering.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

constexpr char16_t kCr = 13;
static_assert(CodeWriter::kPadding >= scan::kCopyOverrun && UnitBuffer::kSlack >= scan::kCopyOverrun);
constexpr char16_t kLf = 10;

// Calls `onWord(begin, end, hasMarker)` for every word of a line; returns whether it holds a CR.
template <class OnWord>
bool ForEachWord(TextView line, OnWord&& onWord) {
  const char16_t* const p = line.data();
  const size_t length = line.size();
  size_t begin = 0;
  bool marker = false;
  bool hasCr = false;
  for (size_t i = scan::NextWordBreakOrMarker(p, 0, length); i < length;
       i = scan::NextWordBreakOrMarker(p, i + 1, length)) {
    const char16_t c = p[i];
    // "REM" cannot straddle words: R and E are no word ends.
    if (c == u'\'' || (c == u'R' && i + 2 < length && p[i + 1] == u'E' && p[i + 2] == u'M')) marker = true;
    if (IsWordEnd(c)) {
      hasCr |= c == kCr;
      onWord(begin, i + 1, marker);
      begin = i + 1;
      marker = false;
    }
  }
  if (begin < length) onWord(begin, length, marker);
  return hasCr;
}

bool HoldsCr(TextView text) { return text.find(kCr) != TextView::npos; }

LineColorizer::PaddedText Padded(TextView text) {
  LineColorizer::PaddedText padded{Text(text), text.size()};
  padded.text.append(scan::kCopyOverrun, u'\0');
  return padded;
}

}  // namespace

std::vector<Text> SplitWords(TextView line) {
  std::vector<Text> words;
  (void)ForEachWord(line, [&](size_t begin, size_t end, bool) { words.emplace_back(line.substr(begin, end - begin)); });
  return words;
}

LineColorizer::LineColorizer(const Markup& markup, const KeyWordTable& keyWords, scan::Vectors vectors)
    : markup_(markup),
      keyWords_(keyWords),
      codeBlue_(Padded(markup.codeBlue)),
      codeGreen_(Padded(markup.codeGreen)),
      codeEndTag_(Padded(markup.codeEndTag)),
      codeLine_(Padded(markup.codeLine)),
      markupHasCr_(HoldsCr(markup.codeBlue) || HoldsCr(markup.codeGreen) || HoldsCr(markup.codeEndTag) ||
                   HoldsCr(markup.codeLine) || (markup.numbers && markup.numbers->HoldsCr())),
      skipSingleEnds_(!keyWords.MayMatchSingleEnd()),
      shorterOnly_(keyWords.Count() > 0 && !keyWords.SomeKeyWordEndsWithWordEnd()),
      avx2_(VINDRAL_HAS_AVX2_SCAN && vectors == scan::Vectors::Avx2) {}

void LineColorizer::Colorize(TextView text, CodeWriter& out) {
  if (text.empty()) return;
  size_t lineStart = 0;
  for (size_t at = text.find(kCr); at != TextView::npos; at = text.find(kCr, at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == kLf) {
      const TextView line = text.substr(lineStart, at - lineStart);
      // An empty line is numbered too; the empty remainder after a final line end is no line.
      if (line.empty() && markup_.numbers) markup_.numbers->Write(out);
      ColorizeLine(line, out);
      out.WriteLineEnd();
      lineStart = at + 2;
      ++at;
    }
  }
  ColorizeLine(text.substr(lineStart), out);
}

void LineColorizer::EscapeAndColorize(TextView source, TextView tabReplacement, CodeWriter& out) {
#if VINDRAL_HAS_AVX2_SCAN
  if (avx2_) return EscapeAndColorizeAvx2(source, tabReplacement, out);
#endif
  EscapeAndColorizeWith<scan::BaselineScan>(source, tabReplacement, out);
}

#if VINDRAL_HAS_AVX2_SCAN
void LineColorizer::EscapeAndColorizeAvx2(TextView source, TextView tabReplacement, CodeWriter& out) {
  EscapeAndColorizeWith<scan::Avx2Scan>(source, tabReplacement, out);
}
#endif

template <class Scan>
void LineColorizer::EscapeAndColorizeWith(TextView source, TextView tabReplacement, CodeWriter& out) {
  // A line or two of the escaped text is all that is held. Each line is escaped one line ahead of
  // its colorizing, so the colorizer reads units whose vector stores have reached the cache
  // instead of waiting for them to be forwarded.
  struct EscapedLine {
    UnitBuffer units;
    size_t length = 0;
    bool holdsCr = false;
    bool last = false;
    size_t emptyBefore = 0;  // empty lines in front of it, which write their line ends only
  };
  EscapedLine lines[2];
  size_t nextStart = 0;
  auto escapeNext = [&](EscapedLine& line) {
    line.emptyBefore = 0;
    while (nextStart + 1 < source.size() && source[nextStart] == kCr && source[nextStart + 1] == kLf) {
      ++line.emptyBefore;
      nextStart += 2;
    }
    const size_t lineEnd =
        EscapeLineWith<Scan>(source, nextStart, tabReplacement, line.units, line.length, line.holdsCr);
    line.last = lineEnd == source.size();
    nextStart = lineEnd + 2;
  };
  escapeNext(lines[0]);
  for (size_t k = 0;; k ^= 1) {
    const EscapedLine& line = lines[k];
    if (!line.last) escapeNext(lines[k ^ 1]);
    out.WriteLineEnds(line.emptyBefore);
    ColorizePaddedLineWith<Scan>(line.units.Data(), line.length, line.holdsCr, !line.last, out);
    if (line.last) return;
  }
}

void LineColorizer::LookUp(const char16_t* p, size_t begin, size_t end, unsigned probes, LineState& state) {
  const TextView word(p + begin, end - begin);
  WordPlace place = WordPlace::InLine(p, begin);
  const KeyWordTable::Match match = probes == 0 ? keyWords_.Find(word, place)
                                    : probes == 3 ? keyWords_.FindSimplePadded(word, place, probes)
                                                  : keyWords_.FindOnePadded(word, place, probes);
  state.flags |= match.procedureFlags;
  if (match.entry >= 0) {
    words_.push_back(Word{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), WordKind::KeyWord});
    ++state.keyWords;
  }
}

void LineColorizer::AddComment(size_t begin, LineState& state) {
  words_.push_back(Word{static_cast<uint32_t>(begin), static_cast<uint32_t>(begin), WordKind::Comment});
  state.inComment = true;
}

template <class Scan>
LineColorizer::LineState LineColorizer::ClassifyWords(const char16_t* p, size_t length, bool hasCr) {
  return shorterOnly_ ? ClassifyWordsUsing<Scan, true>(p, length, hasCr)
                      : ClassifyWordsUsing<Scan, false>(p, length, hasCr);
}

template <class Scan, bool kShorterOnly>
LineColorizer::LineState LineColorizer::ClassifyWordsUsing(const char16_t* p, size_t length, bool hasCr) {
  // One pass over the line, a block of units at a time: words end at word-end characters; only keywords
  // and the words that open comments are kept, since everything else is written as it stands.
  // Most words hold neither a marker nor an odd unit and fail the table's quick test: that path
  // has one well-predicted branch per word. Words of one word-end character alone (indentation,
  // runs of brackets) are not visited at all when the table cannot match them.
  words_.clear();
  LineState state;
  state.hasCr = hasCr;
  size_t begin = 0;
  uint32_t endBefore = 1;  // whether the unit in front of the block ends a word (or the line starts there)
  bool pendingMark = false, pendingOdd = false;  // the word still open holds such a unit in an earlier block
  // The words of this loop end with their word-end character.
  const uint64_t* const quickBits = keyWords_.QuickBits();
  auto quickTest = [quickBits](const char16_t* word, size_t n) {
    return kShorterOnly ? KeyWordTable::QuickTestShorter(quickBits, word, n)
                        : KeyWordTable::QuickTest(quickBits, word, n);
  };
  for (size_t base = 0; base < length; base += Scan::kBlock) {
    scan::WordBits bits = Scan::ClassifyBlock(p + base, length - base);
    // Bit t of `starts` is set when unit t - 1 ends a word; bit 0 stands for the block's front.
    const uint32_t starts = bits.ends << 1 | 1;
    uint32_t ends = bits.ends;
    if (skipSingleEnds_) ends &= ~((bits.ends << 1 | endBefore) & ~bits.odd);
    endBefore = bits.ends >> (Scan::kBlock - 1) & 1;
    // Bit 0 also stands for a marker or odd unit that the open word holds in an earlier block.
    uint32_t special = bits.marks | bits.odd | static_cast<uint32_t>(pendingMark | pendingOdd);
    for (; ends; ends &= ends - 1) {
      const unsigned j = static_cast<unsigned>(__builtin_ctz(ends));
      const uint32_t upTo = (2u << j) - 1;
      const size_t end = base + j + 1;
      const unsigned start = 31u - static_cast<unsigned>(__builtin_clz(starts & upTo));
      if (start) begin = base + start;
      if (__builtin_expect(!(special & upTo), 1)) {
        if (const unsigned probes = quickTest(p + begin, end - begin)) LookUp(p, begin, end, probes, state);
      } else {
        const bool mark = pendingMark || (bits.marks & upTo);
        const bool odd = pendingOdd || (bits.odd & upTo);
        pendingMark = pendingOdd = false;
        bits.marks &= ~upTo;
        bits.odd &= ~upTo;
        special &= ~upTo;
        if (mark) {
          // The comment runs to the end of the line: later markers in it open nothing.
          AddComment(begin, state);
          return state;
        }
        if (odd) {
          LookUp(p, begin, end, 0, state);
        } else if (const unsigned probes = keyWords_.MayMatchSimple(p + begin, end - begin)) {
          LookUp(p, begin, end, probes, state);
        }
      }
    }
    if (bits.ends) begin = base + 32u - static_cast<unsigned>(__builtin_clz(bits.ends));
    pendingMark |= bits.marks != 0;
    pendingOdd |= bits.odd != 0;
  }
  // The last word may end without a word-end character.
  if (begin < length) {
    if (pendingMark) {
      AddComment(begin, state);
    } else if (pendingOdd) {
      LookUp(p, begin, length, 0, state);
    } else if (const unsigned probes = keyWords_.MayMatchSimple(p + begin, length - begin)) {
      LookUp(p, begin, length, probes, state);
    }
  }
  return state;
}

bool LineColorizer::WantsSeparator(uint8_t flags) const noexcept {
  return markup_.separator && (flags & (kProcFunction | kProcSub | kProcProperty)) &&
         !(flags & (kProcExit | kProcEnd));
}

void LineColorizer::ColorizeLine(TextView line, CodeWriter& out) {
  if (line.empty()) return;
  char16_t* const p = padded_.Grow(line.size(), 0);
  std::memcpy(p, line.data(), line.size() * sizeof(char16_t));
  ColorizePaddedLine(p, line.size(), HoldsCr(line), false, out);
}

void LineColorizer::ColorizePaddedLine(const char16_t* line, size_t length, bool hasCr, bool lineEnd,
                                       CodeWriter& out) {
#if VINDRAL_HAS_AVX2_SCAN
  if (avx2_) return ColorizePaddedLineAvx2(line, length, hasCr, lineEnd, out);
#endif
  ColorizePaddedLineWith<scan::BaselineScan>(line, length, hasCr, lineEnd, out);
}

#if VINDRAL_HAS_AVX2_SCAN
void LineColorizer::ColorizePaddedLineAvx2(const char16_t* line, size_t length, bool hasCr, bool lineEnd,
                                           CodeWriter& out) {
  ColorizePaddedLineWith<scan::Avx2Scan>(line, length, hasCr, lineEnd, out);
}
#endif

template <class Scan>
void LineColorizer::ColorizePaddedLineWith(const char16_t* line, size_t length, bool hasCr, bool lineEnd,
                                           CodeWriter& out) {
  if (length == 0) {
    if (lineEnd) out.WriteLineEnd();
    return;
  }
  const LineState state = ClassifyWords<Scan>(line, length, hasCr);
  // Without a CR in sight no line end can form inside the line: straight into the builder.
  if (!state.hasCr && !markupHasCr_ && out.AcceptsDirect()) {
    WriteLineDirect<Scan>(line, length, state, lineEnd, out);
  } else {
    WriteLineScanned(TextView(line, length), state, out);
    if (lineEnd) out.WriteLineEnd();
  }
}

template <class Scan>
void LineColorizer::WriteLineDirect(const char16_t* line, size_t length, const LineState& state, bool lineEnd,
                                    CodeWriter& out) {
  const size_t lineEndSize = lineEnd ? out.DirectLineEndSize() : 0;
  const size_t room = length + scan::kCopyOverrun + codeLine_.size + codeEndTag_.size +
                      (state.inComment ? codeGreen_.size : 0) + state.keyWords * (codeBlue_.size + codeEndTag_.size) +
                      (markup_.numbers ? markup_.numbers->Size() : 0) + lineEndSize;
  char16_t* const start = out.Room(room);
  char16_t* d = start;
  auto copy = [&d](const char16_t* units, size_t n) { d = Scan::CopyUnitsPadded(d, units, n); };
  auto put = [&copy](const PaddedText& piece) { copy(piece.text.data(), piece.size); };
  if (WantsSeparator(state.flags)) put(codeLine_);
  if (markup_.numbers) d = markup_.numbers->Put(d);
  // Plain words are written in runs, as they stand in the line.
  size_t runStart = 0;
  for (const Word& word : words_) {
    copy(line + runStart, word.begin - runStart);
    if (word.kind == WordKind::KeyWord) {
      put(codeBlue_);
      copy(line + word.begin, word.end - word.begin);
      put(codeEndTag_);
      runStart = word.end;
    } else {
      put(codeGreen_);
      runStart = word.begin;
    }
  }
  copy(line + runStart, length - runStart);
  if (state.inComment) put(codeEndTag_);
  copy(out.DirectLineEnd(), lineEndSize);
  out.Commit(static_cast<size_t>(d - start));
}

void LineColorizer::WriteLineScanned(TextView line, const LineState& state, CodeWriter& out) {
  if (WantsSeparator(state.flags)) out.Write(markup_.codeLine);
  if (markup_.numbers) markup_.numbers->Write(out);
  size_t runStart = 0;
  for (const Word& word : words_) {
    out.Write(line.substr(runStart, word.begin - runStart));
    if (word.kind == WordKind::KeyWord) {
      out.Write(markup_.codeBlue);
      out.Write(line.substr(word.begin, word.end - word.begin));
      out.Write(markup_.codeEndTag);
      runStart = word.end;
    } else {
      out.Write(markup_.codeGreen);
      runStart = word.begin;
    }
  }
  out.Write(line.substr(runStart));
  if (state.inComment) out.Write(markup_.codeEndTag);
}

}  // namespace vindral
