#pragma once
// Marks up escaped source line by line: keywords in CodeBlue ... CodeEndTag, comments from the word
// that holds a marker ("'" or "REM") to the end of the line in CodeGreen ... CodeEndTag, and CodeLine
// in front of a line that declares a procedure when separators are on. Lines are split at CR LF and
// joined by CR LF again.
#include <cstdint>
#include <vector>

#include "automation/Text.h"

namespace vindral {

class CodeWriter;
class KeyWordTable;

struct Markup {
  automation::TextView codeBlue;
  automation::TextView codeGreen;
  automation::TextView codeEndTag;
  automation::TextView codeLine;
  bool separator = false;
};

// The words of a line: each ends with its one word-end character, only the last may lack one.
std::vector<automation::Text> SplitWords(automation::TextView line);

class LineColorizer {
 public:
  LineColorizer(const Markup& markup, const KeyWordTable& keyWords) noexcept;

  // The whole text: lines split at CR LF, colorized, joined by CR LF.
  void Colorize(automation::TextView text, CodeWriter& out);
  // One line, which holds no CR LF.
  void ColorizeLine(automation::TextView line, CodeWriter& out);

 private:
  enum class WordKind : uint8_t { Plain, KeyWord, Comment };
  struct Word {
    uint32_t begin;
    uint32_t end;
    WordKind kind;
  };

  // Splits `line` into words_ and finds their kinds; returns the procedure flags of the line.
  uint8_t ClassifyWords(automation::TextView line, bool& inComment, bool& hasCr);
  template <bool kDirect>
  void WriteLine(automation::TextView line, uint8_t flags, bool inComment, CodeWriter& out);
  bool WantsSeparator(uint8_t procedureFlags) const noexcept;

  const Markup& markup_;
  const KeyWordTable& keyWords_;
  bool markupHasCr_;
  std::vector<Word> words_;  // reused from line to line
};

}  // namespace vindral
