// Convert.Convert: prologue, escaped and colorized code, epilogue, assembled in a new StringOutput.
#include <new>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "TextEscaper.h"
#include "UnitBuffer.h"
#include "automation/Error.h"
#include "vindral/Convert.h"

namespace vindral {

using automation::Raise;
using automation::Ref;
namespace errors = automation::errors;

namespace {

// What StringOutput holds after a failure past the prologue: a new builder with the prologue only.
Ref<StringBuilder> PrologueOnly(TextView prologue) {
  Ref<StringBuilder> output = automation::MakeRef<StringBuilder>();
  output->Append(prologue);
  return output;
}

// Escapes the whole source, then colorizes the escaped text: needed when the tab replacement can
// make or break line ends.
void EscapeThenColorize(TextView source, TextView tabReplacement, LineColorizer& colorizer, CodeWriter& writer) {
  StringBuilder escaped;
  EscapeText(source, tabReplacement, escaped);
  colorizer.Colorize(escaped.View(), writer);
}

// The same result line by line: escaping never makes or removes a CR or LF here, so the escaped
// text has a line end exactly where the source has one, and a line or two of it is all that is
// held. Each line is escaped one line ahead of its colorizing, so the colorizer reads units whose
// vector stores have reached the cache instead of waiting for them to be forwarded.
void EscapeAndColorizeByLine(TextView source, TextView tabReplacement, LineColorizer& colorizer,
                             CodeWriter& writer, scan::Vectors vectors) {
  struct EscapedLine {
    UnitBuffer units;
    size_t length = 0;
    bool holdsCr = false;
    bool last = false;
  };
  EscapedLine lines[2];
  size_t nextStart = 0;
  auto escapeNext = [&](EscapedLine& line) {
    const size_t lineEnd = EscapeLine(source, nextStart, tabReplacement, line.units, line.length, line.holdsCr, vectors);
    line.last = lineEnd == source.size();
    nextStart = lineEnd + 2;
  };
  escapeNext(lines[0]);
  for (size_t k = 0;; k ^= 1) {
    const EscapedLine& line = lines[k];
    if (!line.last) escapeNext(lines[k ^ 1]);
    colorizer.ColorizePaddedLine(line.units.Data(), line.length, line.holdsCr, !line.last, writer);
    if (line.last) return;
  }
}

}  // namespace

int32_t Convert::ConvertCode() {
  const Ref<StringBuilder> output = automation::MakeRef<StringBuilder>();
  stringOutput_ = output;
  if (!codeBegin_) Raise(errors::ObjectVariableNotSet);
  const Ref<StringBuilder> prologue = codeBegin_;
  output->Append(prologue->View());
  if (!stringInput_) Raise(errors::ObjectVariableNotSet);
  const Ref<StringBuilder> input = stringInput_;

  // The code streams into the output through the LineBreak writer: the same text, and the same
  // chunked capacity, as appending it in one piece, without holding a second copy of it.
  try {
    const Markup markup{codeBlue_, codeGreen_, codeEndTag_, codeLine_, seperator_};
    const scan::Vectors vectors = scan::WidestVectors();
    LineColorizer colorizer(markup, *keyWords_, vectors);
    CodeWriter writer(*output, lineBreak_);
    if (tabReplacement_.find_first_of(u"\r\n") == Text::npos)
      EscapeAndColorizeByLine(input->View(), tabReplacement_, colorizer, writer, vectors);
    else
      EscapeThenColorize(input->View(), tabReplacement_, colorizer, writer);
    writer.Finish();
  } catch (const automation::Error&) {
    stringOutput_ = PrologueOnly(prologue->View());
    throw;
  } catch (const std::bad_alloc&) {
    stringOutput_ = PrologueOnly(prologue->View());
    Raise(errors::OutOfMemory);
  }
  output->Append(codeEndDoc_);
  return 0;
}

void Convert::EscapeText(TextView text, StringBuilder& out) const { ::vindral::EscapeText(text, tabReplacement_, out); }

Text Convert::ColorizeLines(TextView text) const {
  StringBuilder colorized;
  CodeWriter writer(colorized, TextView());
  const Markup markup{codeBlue_, codeGreen_, codeEndTag_, codeLine_, seperator_};
  LineColorizer(markup, *keyWords_).Colorize(text, writer);
  writer.Finish();
  return colorized.ToString();
}

std::vector<Text> Convert::SplitWords(TextView line) { return ::vindral::SplitWords(line); }

}  // namespace vindral
