// Convert.Convert: prologue, escaped and colorized code, epilogue, assembled in a new StringOutput.
#include <new>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "ParallelConversion.h"
#include "TextEscaper.h"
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
    LineColorizer colorizer(markup, *keyWords_);
    CodeWriter writer(*output, lineBreak_);
    // Escaping never makes or removes a line end unless the tab replacement holds one: then the
    // same result comes line by line, holding no escaped copy of the whole text.
    // Then a large source is converted in pieces on several threads.
    if (tabReplacement_.find_first_of(u"\r\n") == Text::npos) {
      if (!EscapeAndColorizeInParallel(input->View(), tabReplacement_, markup, *keyWords_, lineBreak_, *output))
        colorizer.EscapeAndColorize(input->View(), tabReplacement_, writer);
    } else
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
