#pragma once
// The conversion of the code when a script asked for accurate colouring, line numbers or the plain
// escaping: the source is escaped and colorized line by line, by the line colorizer or by the
// accurate one, each line led by its number when asked. With none of them asked the conversion
// takes LineColorizer::EscapeAndColorize instead, unchanged.
#include "LineColorizer.h"
#include "automation/Text.h"

namespace vindral {

class CodeWriter;
class KeyWordTable;

struct ConversionOptions {
  bool accurate = false;
  bool lineNumbers = false;
  bool plainEscaping = false;
  bool vbNet = false;  // the source is VB.NET: no comment continues
  // Escaping leaves a line end exactly where the source has one (the tab text makes or joins none).
  bool lineEndsStayPut = true;
  automation::TextView codeString;
  automation::TextView codeLineNumber;
  // For a piece of a text: the number of the piece's first line, and of the text's last line
  // (0: the piece's own last line).
  size_t firstLine = 1;
  size_t lastLine = 0;
  // The text the source is a piece of, when it is one (empty: none): the units around the source
  // in it may be read, where accurate colouring would read a line's ends from a padded copy.
  automation::TextView within{};
  // Accurate colouring escapes most lines on their way into the output (false: every line is
  // escaped first, then colorized; the same text, for the tests that hold the two equal).
  bool directLines = true;
  // The widest vector scans the processor has (false: the baseline ones; the same text).
  bool widestVectors = true;
};

// Whether `fileName` names a VB.NET source (it ends in ".vb", in any case).
bool IsVbNetFile(automation::TextView fileName) noexcept;

void ConvertWithOptions(automation::TextView source, automation::TextView tabReplacement, Markup markup,
                        const ConversionOptions& options, const KeyWordTable& keyWords, CodeWriter& out);

}  // namespace vindral
