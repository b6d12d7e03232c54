#pragma once
// Marks up escaped source line by line: keywords in CodeBlue ... CodeEndTag, a comment from the first
// word that holds a marker ("'" or "REM") to the end of the line in one CodeGreen ... CodeEndTag, and
// CodeLine in front of a line that declares a procedure when separators are on. Lines are split at
// CR LF and joined by CR LF again.
#include <cstdint>
#include <vector>

#include "CharacterScan.h"
#include "CharacterScanAvx2.h"
#include "UnitBuffer.h"
#include "automation/Text.h"

namespace vindral {

class CodeWriter;
class KeyWordTable;
class LineNumbering;

struct Markup {
  automation::TextView codeBlue;
  automation::TextView codeGreen;
  automation::TextView codeEndTag;
  automation::TextView codeLine;
  bool separator = false;
  // When set, every line written starts with its number (after CodeLine).
  LineNumbering* numbers = nullptr;
};

// The words of a line: each ends with its one word-end character, only the last may lack one.
std::vector<automation::Text> SplitWords(automation::TextView line);

class LineColorizer {
 public:
  LineColorizer(const Markup& markup, const KeyWordTable& keyWords, scan::Vectors vectors = scan::WidestVectors());

  // The whole text: lines split at CR LF, colorized (each numbered when the markup asks), joined by CR LF.
  void Colorize(automation::TextView text, CodeWriter& out);
  // Colorize(the source escaped), line by line, for a source and `tabReplacement` whose escaped
  // text has a line end exactly where the source has one: no CR or LF in the tab text, and for an
  // empty one no CR and LF with only tabs between them.
  void EscapeAndColorize(automation::TextView source, automation::TextView tabReplacement, CodeWriter& out);
  // One line, which holds no CR LF.
  void ColorizeLine(automation::TextView line, CodeWriter& out);
  // The same for a line with UnitBuffer::kFront readable units in front and kSlack after it; `hasCr` tells whether it
  // holds a CR; with `lineEnd` the line end that joins it to the next follows it.
  void ColorizePaddedLine(const char16_t* line, size_t length, bool hasCr, bool lineEnd, CodeWriter& out);

  // A markup text followed by scan::kCopyOverrun zero units, for copies that move several units at a time.
  struct PaddedText {
    automation::Text text;
    size_t size;
  };

 private:
  enum class WordKind : uint8_t { KeyWord, Comment };
  struct Word {
    uint32_t begin;
    uint32_t end;
    WordKind kind;
  };
  struct LineState {
    uint8_t flags = 0;  // procedure flags of the lookups
    bool inComment = false;
    bool hasCr = false;
    size_t keyWords = 0;
  };

  // The public entries run these templates with the scans chosen at construction; the AVX2
  // functions compile them, and all they call, for AVX2.
  template <class Scan>
  void EscapeAndColorizeWith(automation::TextView source, automation::TextView tabReplacement, CodeWriter& out);
#if VINDRAL_HAS_AVX2_SCAN
  VINDRAL_AVX2_LOOP void EscapeAndColorizeAvx2(automation::TextView source, automation::TextView tabReplacement,
                                               CodeWriter& out);
  VINDRAL_AVX2_LOOP void ColorizePaddedLineAvx2(const char16_t* line, size_t length, bool hasCr, bool lineEnd,
                                                CodeWriter& out);
#endif
  template <class Scan>
  void ColorizePaddedLineWith(const char16_t* line, size_t length, bool hasCr, bool lineEnd, CodeWriter& out);
  // Splits the line into words_, keeping keywords and comment openers only.
  template <class Scan>
  LineState ClassifyWords(const char16_t* line, size_t length, bool hasCr);
  // The same with the quick test of only the word without its word-end character, or the whole one.
  template <class Scan, bool kShorterOnly>
  LineState ClassifyWordsUsing(const char16_t* line, size_t length, bool hasCr);
  // Looks up the word [begin, end): the simple way with the quick test's `probes`, or the general
  // way when 0 (the word holds a comma or a code from 128 up but 160).
  void LookUp(const char16_t* line, size_t begin, size_t end, unsigned probes, LineState& state);
  // The word at `begin` opens the line's one comment.
  void AddComment(size_t begin, LineState& state);
  template <class Scan>
  void WriteLineDirect(const char16_t* line, size_t length, const LineState& state, bool lineEnd, CodeWriter& out);
  void WriteLineScanned(automation::TextView line, const LineState& state, CodeWriter& out);
  bool WantsSeparator(uint8_t procedureFlags) const noexcept;

  const Markup& markup_;
  const KeyWordTable& keyWords_;
  PaddedText codeBlue_, codeGreen_, codeEndTag_, codeLine_;
  bool markupHasCr_;
  bool skipSingleEnds_;  // no word of one word-end character can be a keyword
  bool shorterOnly_;     // no keyword ends with a word-end character (and there is one)
  bool avx2_;            // the AVX2 scans
  std::vector<Word> words_;  // reused from line to line
  UnitBuffer padded_;        // a line copied for ColorizeLine
};

}  // namespace vindral
