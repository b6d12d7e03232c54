#pragma once
// Where one long line may be cut into pieces that a colorizer converts on their own, each read as
// a line of its own, giving the text one thread gives for the whole line:
//
//   boundaries = StatelessLineStarts(source, boundaries);
//   boundaries = CutsInsideLongLines(source, std::move(boundaries), keyWords, markup.separator);
//   // the seed colorizer, for markup free of CR and LF:
//   boundaries = SeedCutsInsideLongLines(source, std::move(boundaries), keyWords, markup.separator);
//
// For accurate colouring:
// A cut stands just after a ":" that separates statements and the spaces or tabs after it, in
// front of a letter, outside strings, comments and bracketed names, where neither of the next two
// words is a keyword whose answer depends on the words in front of it. There the lexer starts a
// statement as it does at a line start (a letter opens no line number), and the escaper's space
// rule has nothing to do. A line that no such colon cuts is cut after spaces or tabs instead, in
// front of a letter that opens no Rem and no member name, where the lexer's state differs from a
// line start's only in what a Rem or a line number would do. Only lines that start with no statement or comment going on are cut,
// and, with the separator on, only lines without a procedure keyword, since the separator of a
// line depends on all of it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ParallelConversion.h"
#include "automation/Text.h"

namespace vindral {

class KeyWordTable;

class TaskCrew;

// Units of a stretch of a long line that one worker searches for cuts: a few for each worker in
// a line of several MB, so that they share the search out evenly.
inline constexpr size_t kCutStretchUnits = size_t{256} << 10;

// A long line's search for its end that went on past its first stretch: the stretches of
// `stretchUnits` from its start were searched on a crew's threads, each counting its quotes too,
// which the walk for its cuts takes the string state at each stretch from.
struct LineSearch {
  size_t lineStart = SIZE_MAX;
  size_t stretchUnits = 0;
  size_t bound = 0;    // searched up to here
  size_t lineEnd = 0;  // its CR, or `bound`
  std::vector<uint8_t> oddQuotes;  // of each stretch in front of the one that holds the line end
};

// FindLineEnd for the line at `lineStart` before `end`: the first stretch on the calling thread,
// and the rest, if it holds no line end, on the crew's threads, which note the quotes of each
// stretch in `search` as they go. A search that `search` already holds for the line is not done
// again.
size_t FindLongLineEnd(const char16_t* p, size_t lineStart, size_t end, size_t stretchUnits, TaskCrew& crew,
                       LineSearch& search);

// `boundaries` (line starts, ascending, from StatelessLineStarts) with cuts added inside the lines
// longer than `pieceUnits` of the pieces longer than twice that, each at the first place fit for a
// cut `pieceUnits` units or more after the line start or the last cut. With several `workers`, a
// line longer than `stretchUnits` is searched in stretches of that many units at once, and the
// cuts of each stretch count from its start instead: with pieces of one unit, the same cuts. Such
// a line's end is searched on the workers too, once its first stretch holds none. `skipAhead`: the
// colons in front of the place the next cut is tried at are passed over sixteen units at a time
// where no Rem, comment or bracketed name is near (SSE2); without, each is read. Either way the
// same cuts. The workers are those of `crew` (with `workers` of them) when one is given; a line
// whose search `lineSearch` holds (from PieceBoundaries) is not searched again.
std::vector<size_t> CutsInsideLongLines(automation::TextView source, std::vector<size_t> boundaries,
                                        const KeyWordTable& keyWords, bool separator,
                                        size_t pieceUnits = kPieceUnits, size_t workers = 1,
                                        size_t stretchUnits = kCutStretchUnits, bool skipAhead = true,
                                        TaskCrew* crew = nullptr, LineSearch* lineSearch = nullptr);

// The same for the seed colorizer, which reads no strings and carries nothing from line to line:
// cuts just after a space, in front of a letter, before the line's first comment marker ("'" or
// "REM"), where neither of the next two words is a keyword whose answer depends on the words in
// front of it; with `separator`, only in lines without a procedure keyword. A piece may end with
// a keyword's end tag, so the markup must hold no CR or LF, which could pair across the cut.
std::vector<size_t> SeedCutsInsideLongLines(automation::TextView source, std::vector<size_t> boundaries,
                                            const KeyWordTable& keyWords, bool separator,
                                            size_t pieceUnits = kPieceUnits);

// The position of the first CR LF from `from` on before `n`, or `n`: sixteen units at a time, and
// one at a time.
size_t FindLineEnd(const char16_t* p, size_t from, size_t n) noexcept;
size_t FindLineEndPlain(const char16_t* p, size_t from, size_t n) noexcept;

// The position of the first CR in [from, to) that an LF before `bound` follows, or `to`; when it
// gives `to`, `oddQuotes` tells whether [from, to) holds an odd number of quotes. One pass,
// sixteen units at a time; and one unit at a time.
size_t FindLineEndCountingQuotes(const char16_t* p, size_t from, size_t to, size_t bound, bool& oddQuotes) noexcept;
size_t FindLineEndCountingQuotesPlain(const char16_t* p, size_t from, size_t to, size_t bound,
                                      bool& oddQuotes) noexcept;

// The colons of a line that separate statements, or name arguments (":="): those outside strings,
// up to the first "'" (a comment) or "[" (a bracketed name, or punctuation) outside strings, or the
// line end. Every ":" the accurate lexer meets before those is one of them. One object runs either
// Next or NextPlain.
class StatementColons {
 public:
  // From `begin` on, which stands inside a string when `inString` says so.
  StatementColons(const char16_t* line, size_t begin, size_t end, bool inString = false) noexcept
      : p_(line), at_(begin), end_(end), inString_(inString) {}
  // The next colon's position, or `end` when there is none; then `end` again.
  size_t Next() noexcept;       // sixteen units at a time where SSE2 exists
  size_t NextPlain() noexcept;  // one unit at a time
  // Whether a comment or bracketed name ended the colons before `end`.
  bool Stopped() const noexcept { return stopped_; }
  // Once Next has given `end` and none stopped them: whether `end` stands inside a string.
  bool InStringAtEnd() const noexcept { return inString_; }

 private:
  const char16_t* p_;
  size_t at_;  // the next unit to read
  size_t end_;
  bool inString_ = false;  // at_ is inside a string ("" inside one toggles twice)
  bool stopped_ = false;   // a comment or bracketed name was met: no colon counts after it
  // Next: the colons still to give of the block at base_, one bit per unit.
  size_t base_ = 0;
  uint32_t colons_ = 0;
};

// CutsInsideLongLines for a line that comes a stretch at a time, as the streamed conversion reads
// it, with the separator off: Next is given the line so far (from its start, or from the last cut
// it gave) and answers the first place from `pieceUnits` on where CutsInsideLongLines could cut
// after a colon, or 0 while there is none yet. Where the units so far cannot tell (a Rem that may
// follow blanks running to their end, say) it waits for more; after a comment, a bracketed name or
// a Rem statement it answers 0 for the rest of the line. Keeping a line whole is never wrong.
//
//   LongLineCutter cutter(keyWords);
//   cutter.Restart();                       // a line starts the text given next
//   if (size_t cut = cutter.Next(line)) { hand on line.substr(0, cut); cutter.Restart(); }
class LongLineCutter {
 public:
  // `skipAhead`: the colons before the first place a cut may stand are passed over sixteen units
  // at a time where no "rem", comment or bracketed name is near (SSE2); without, each is read.
  explicit LongLineCutter(const KeyWordTable& keyWords, size_t pieceUnits = kPieceUnits,
                          bool skipAhead = true) noexcept
      : keyWords_(keyWords), pieceUnits_(pieceUnits), skipAhead_(skipAhead) {}

  size_t Next(automation::TextView line);
  void Restart() noexcept {
    started_ = stopped_ = inString_ = false;
    walked_ = retry_ = 0;
  }

 private:
  const KeyWordTable& keyWords_;
  const size_t pieceUnits_;
  const bool skipAhead_;
  bool started_ = false;   // the line's start was found to be no Rem statement
  bool stopped_ = false;   // no cut in the rest of the line
  size_t walked_ = 0;      // the colons before it were read
  bool inString_ = false;  // at walked_
  size_t retry_ = 0;       // the next place to try after one that failed
};

}  // namespace vindral
