#pragma once
// Accurate colouring: each source line is read by VbLineLexer, and the markup goes around the
// tokens it finds, into the same CodeWriter the line colorizer writes to:
//
//   AccurateColorizer colorizer(markup, codeString, keyWords, dialect, widths);
//   colorizer.ColorizeLine(sourceLine, escapedLine, lineEnd, out);  // every line, in order
//
// Keywords (words the table knows) go in CodeBlue ... CodeEndTag, strings in CodeString ...
// CodeEndTag when CodeString is set, a comment from its "'" or Rem to the line end in CodeGreen
// ... CodeEndTag. The text between the markup is the escaped line, unchanged: the lexer reads the
// source, and its positions are carried over to the escaped text.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "CharacterScanAvx2.h"
#include "LineColorizer.h"
#include "VbBlockLexer.h"
#include "VbLineLexer.h"
#include "automation/Text.h"

namespace vindral {

class CodeWriter;
class KeyWordTable;
class LineNumbering;

// How many units the escaping writes for a source unit: the standard escaping, or the plain one.
struct EscapedWidths {
  size_t tabReplacement;
  bool plain;
  size_t Of(char16_t c) const noexcept {
    if (c == 9) return tabReplacement;
    if (plain) return 1;
    if (c == 38 || c == 60 || c == 62) return 5;  // &#NN;
    if (c < 128 || c >= 32768) return 1;
    return c < 1000 ? 6 : c < 10000 ? 7 : 8;
  }
};

class AccurateColorizer {
 public:
  AccurateColorizer(const Markup& markup, automation::TextView codeString, const KeyWordTable& keyWords,
                    VbLineLexer::Dialect dialect, EscapedWidths widths,
                    scan::Vectors vectors = scan::WidestVectors());

  struct SourceLine {
    const char16_t* units;
    size_t length;
    bool frontReadable;  // units[-1] may be read (the line does not start the text)
    size_t readable;     // units readable from `units` on (to the end of the text)
  };
  struct EscapedLine {
    const char16_t* units;  // with UnitBuffer::kSlack readable units after it
    size_t length;
    bool holdsCr;  // a CR stands in it (the writer must look for line ends)
  };
  // One line, followed by the line end when `lineEnd`.
  void ColorizeLine(const SourceLine& source, const EscapedLine& escaped, bool lineEnd, CodeWriter& out);
  // ColorizeLine for the line of `text` from `start` (before the text end), with the standard
  // escaping and `tabReplacement` done here on the way into `out`: no escaped copy of the line
  // and no carrying of positions over to it. Returns where the line ends (its CR LF, or the text
  // end), or TextView::npos, having written nothing, for a line it leaves to ColorizeLine: one
  // with a CR that ends no line, a long one, a decorated one, or when the markup or the writer
  // make line ends to be looked for.
  size_t ColorizeSourceLine(automation::TextView text, size_t start, automation::TextView tabReplacement,
                            CodeWriter& out);
  // For the pieces of a longer text `within` (empty: none), which holds each text given: the
  // units around a piece may be read, so that its lines are read where they stand.
  void ReadWithin(automation::TextView within) noexcept { within_ = within; }
  // ColorizeSourceLine for the lines from `start` on, one after the other, as long as the block
  // lexer reads them (most lines): returns where the first line it leaves starts (`start` when it
  // wrote none). A line that starts the text is left.
  size_t ColorizeSourceLines(automation::TextView text, size_t start, automation::TextView tabReplacement,
                             CodeWriter& out);
  // What ColorizeLine writes for `count` empty lines, each followed by its line end, when the markup
  // numbers no line and no decoration waits: the line ends alone. An empty line ends any comment
  // or statement going on.
  void EmptyLines(size_t count, CodeWriter& out);

  // Markup of the caller's around pieces of the next line (links, anchors), positions in the
  // source line: in order and not overlapping each other. One that overlaps a keyword, string or
  // comment is dropped; one of no width stands in front of what starts there.
  struct Decoration {
    uint32_t begin;
    uint32_t end;
    automation::TextView open;
    automation::TextView close;
  };
  void DecorateNextLine(std::span<const Decoration> decorations) noexcept { decorations_ = decorations; }

 private:
  enum class MarkKind : uint8_t { KeyWord, String, Comment, Decoration };
  struct Mark {
    uint32_t begin;  // in the source line, then in the escaped line
    uint32_t end;
    MarkKind kind;
    uint32_t decoration = 0;  // its index, for MarkKind::Decoration
    bool plain = false;       // a keyword the escaping leaves as it is
  };
  // A mark of a line the block lexer reads.
  struct BlockMark {
    uint32_t begin;
    uint32_t end;
    MarkKind kind;
    bool plain;
  };

  // Fills marks_ and flags_ for the line, positions in the source.
  void LexLine(const SourceLine& source);
  // ColorizeSourceLine for a line VbBlockLexer reads (ClassifyLine) that does not start the text,
  // with the tab text in tab_: its length, or TextView::npos, having written nothing, for a line it
  // leaves to the unit-by-unit way.
  template <class Scan>
  size_t ColorizeBlockLine(const char16_t* p, size_t readable, CodeWriter& out);
  // The lexing and writing of ColorizeBlockLine, for the line of `n` units at `p` that `masks`
  // hold, followed by a line end of `lineEndSize` units (0: none); `marks` has room for a mark per
  // unit of the line.
  template <class Scan, class Masks>
  void WriteMaskedLine(const char16_t* p, size_t n, size_t readable, const Masks& masks, BlockMark* marks,
                       size_t lineEndSize, CodeWriter& out);
  // ColorizeSourceLine for a line longer than VbLineMasks hold, of `n` units up to its CR (or the
  // text end), read by the block lexer through masks that grow: TextView::npos, having written
  // nothing, for a line it leaves to the unit-by-unit way. A line that starts the text, or ends
  // too near the text end for the vector reads, is read from a copy.
  template <class Scan>
  size_t ColorizeLongLine(const char16_t* p, size_t n, size_t readable, bool front, CodeWriter& out);
  // ColorizeSourceLine for a line of the block lexer's read where it stands, up to its CR or the
  // text end, `readable` units on (`after` more past the text end): at most `limit` units, else
  // TextView::npos, having written nothing, as for a line it leaves to the other ways.
  template <class Scan>
  size_t ColorizeLineInPlace(const char16_t* p, size_t limit, size_t readable, size_t after, CodeWriter& out);
  [[gnu::noinline]] size_t ColorizeLineInPlaceBaseline(const char16_t* p, size_t limit, size_t readable, size_t after,
                                                       CodeWriter& out);
  // ColorizeSourceLine for the other lines of `n` units up to their CR (or the text end), the tab
  // text in tab_, read by VbLineLexer; kept apart from the way in, which most lines leave early.
  [[gnu::noinline]] size_t ColorizeUnitLine(const char16_t* p, size_t n, size_t readable, bool front,
                                            CodeWriter& out);
  template <class Scan>
  size_t ColorizeBlockLines(automation::TextView text, size_t start, CodeWriter& out);
  [[gnu::noinline]] size_t ColorizeLongLineBaseline(const char16_t* p, size_t n, size_t readable, bool front,
                                                    CodeWriter& out);
  // The same with AVX2's scans, taken when avx2_ is set (a build without them has the baseline ones
  // here, never taken).
  size_t ColorizeBlockLineAvx2(const char16_t* p, size_t readable, CodeWriter& out);
  size_t ColorizeBlockLinesAvx2(automation::TextView text, size_t start, CodeWriter& out);
  [[gnu::noinline]] size_t ColorizeLineInPlaceAvx2(const char16_t* p, size_t limit, size_t readable, size_t after,
                                                   CodeWriter& out);
  [[gnu::noinline]] size_t ColorizeLongLineAvx2(const char16_t* p, size_t n, size_t readable, bool front,
                                                CodeWriter& out);
  // Whether lines may go to the writer on the way in, with the tab text kept in tab_.
  bool DirectWay(automation::TextView tabReplacement, const CodeWriter& out);
  // The escaping of p[from] to p[to - 1] of the line in masks_, at `d`; returns the end.
  // `nextEscape` is the first unit from `from` on that the escaping rewrites (kNoLine when none),
  // and is moved on past `to`.
  template <class Scan, class Masks>
  char16_t* EscapeMasked(const Masks& masks, const char16_t* p, size_t from, size_t to, size_t& nextEscape,
                         char16_t* d) const noexcept;
  void AddDecorations();
  // Looks up a word that may be a keyword; marks it when it is one.
  void LookUp(const SourceLine& line, const VbToken& word, uint32_t index, uint32_t previousBegin, uint32_t previousEnd);
  void MapToEscaped(const SourceLine& source, size_t escapedLength);
  const LineColorizer::PaddedText& Opener(MarkKind kind) const noexcept;
  void WriteDirect(const EscapedLine& line, bool lineEnd, CodeWriter& out);
  void WriteScanned(const EscapedLine& line, CodeWriter& out);
  bool WantsSeparator() const noexcept;

  const Markup& markup_;
  const KeyWordTable& keyWords_;
  VbLineLexer lexer_;
  VbBlockLexer blockLexer_;
  VbLineLexer::State state_;
  EscapedWidths widths_;
  bool markString_;
  bool markupHasCr_;
  LineColorizer::PaddedText codeBlue_, codeGreen_, codeString_, codeEndTag_, codeLine_;
  size_t longestOpener_;
  const uint64_t* quickBits_;  // the table's quick test, for the words worth a lookup
  bool avx2_;                  // the block lexer's scans
  // Of a line the block lexer reads: its masks and marks (fewer than its units).
  VbLineMasks masks_;
  std::array<BlockMark, VbLineMasks::kUnits> blockMarks_;
  // What a longer line the block lexer reads needs: kept by the thread from colorizer to
  // colorizer, as each piece of a long line has one of its own.
  struct LongLineStore;
  // Not inlined: the line's loops then reach the store through a plain pointer, where inlined its
  // thread-local address would be fetched again after each call they make.
  [[gnu::noinline]] static LongLineStore& LongLines();
  // Of the current line.
  std::vector<Mark> marks_;
  uint8_t flags_ = 0;
  std::span<const Decoration> decorations_;
  std::vector<Mark> merged_;
  // The tab text ColorizeSourceLine was last given, with room to read past it, and where the
  // caller keeps it (a colorizer serves one conversion, whose tab text stays as it is).
  LineColorizer::PaddedText tab_;
  const char16_t* tabOf_ = nullptr;
  automation::TextView within_;
  std::vector<uint32_t> wide_;  // positions of the units the escaping rewrites, for MapToEscaped
};

}  // namespace vindral
