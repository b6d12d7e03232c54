// Convert.Convert: prologue, escaped and colorized code, epilogue, assembled in a new StringOutput
// (or, in process, encoded and written as it comes).
#include <functional>
#include <new>
#include <optional>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "LongLineCuts.h"
#include "OptionalConversion.h"
#include "ParallelConversion.h"
#include "ParallelTasks.h"
#include "ByteStream.h"
#include "DeferredInput.h"
#include "StreamedInput.h"
#include "TextEscaper.h"
#include "automation/Error.h"
#include "vindral/Convert.h"

namespace vindral {

using automation::Raise;
using automation::TextView;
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
// make line ends.
void EscapeThenColorize(TextView source, TextView tabReplacement, LineColorizer& colorizer, CodeWriter& writer) {
  StringBuilder escaped;
  EscapeText(source, tabReplacement, escaped);
  colorizer.Colorize(escaped.View(), writer);
}

// Whether escaping `source` leaves a line end exactly where the source has one, so that it can be
// escaped and colorized line by line. A tab text free of CR and LF can only join a CR and an LF by
// vanishing: when it is empty, where nothing but tabs stands between them.
bool LineEndsStayPut(TextView source, TextView tabReplacement) {
  if (tabReplacement.find_first_of(u"\r\n") != TextView::npos) return false;
  if (!tabReplacement.empty()) return true;
  for (size_t at = source.find(u"\r\t"); at != TextView::npos; at = source.find(u"\r\t", at + 1)) {
    const size_t next = source.find_first_not_of(u'\t', at + 1);
    if (next != TextView::npos && source[next] == u'\n') return false;
  }
  return true;
}

}  // namespace

int32_t Convert::ConvertCode() {
  const Ref<StringBuilder> output = automation::MakeRef<StringBuilder>();
  stringOutput_ = output;
  if (!codeBegin_) Raise(errors::ObjectVariableNotSet);
  const Ref<StringBuilder> prologue = codeBegin_;
  output->Append(prologue->View());
  ReadDeferredInput();
  if (!stringInput_) Raise(errors::ObjectVariableNotSet);
  const Ref<StringBuilder> input = stringInput_;

  // The code streams into the output through the LineBreak writer: the same text, and the same
  // chunked capacity, as appending it in one piece, without holding a second copy of it.
  try {
    const Markup markup{codeBlue_, codeGreen_, codeEndTag_, codeLine_, seperator_};
    LineColorizer colorizer(markup, *keyWords_);
    CodeWriter writer(*output, lineBreak_);
    BuilderSink pieces(*output);
    // Mostly the same result comes line by line, holding no escaped copy of the whole text; a
    // large source then in pieces, on several threads where there are cores.
    // Accurate colouring, line numbers and the plain escaping take a loop of their own.
    if (accurate_ || lineNumbers_ || plainEscaping_) {
      const ConversionOptions options = Options(input->View());
      if (!ConvertWithOptionsInParallel(input->View(), tabReplacement_, markup, options, *keyWords_, lineBreak_,
                                        pieces))
        ConvertWithOptions(input->View(), tabReplacement_, markup, options, *keyWords_, writer);
    } else if (LineEndsStayPut(input->View(), tabReplacement_)) {
      if (!EscapeAndColorizeInParallel(input->View(), tabReplacement_, markup, *keyWords_, lineBreak_, pieces))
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

void Convert::ConvertCodeTo(const OutputEncoding& encoding, const ByteWriter& write, const ByteGatherer* gather) {
  TextEncoder encoder(encoding.CodePage());
  ByteStream stream(encoder, write, gather);
  if (!codeBegin_) Raise(errors::ObjectVariableNotSet);
  const Ref<StringBuilder> prologue = codeBegin_;
  stream.Put(prologue->View());
  const Markup markup{codeBlue_, codeGreen_, codeEndTag_, codeLine_, seperator_};
  if (deferred_ && ConvertDeferredInput(markup, stream)) {
    stream.Put(codeEndDoc_);
    stream.Finish();
    return;
  }
  // A large file is read and converted on the same threads, which start once.
  std::optional<TaskCrew> crew;
  if (const size_t workers = deferred_ ? ConversionWorkers(deferred_->file->Size()) : 1; workers > 1)
    crew.emplace(workers);
  TaskCrew* const threads = crew ? &*crew : nullptr;
  ReadDeferredInput(threads);
  if (!stringInput_) Raise(errors::ObjectVariableNotSet);
  const Ref<StringBuilder> input = stringInput_;
  try {
    // Every source that pieces serve goes through them, a small one as one piece; the others
    // are converted whole and then written.
    const bool optional = accurate_ || lineNumbers_ || plainEscaping_;
    const ConversionOptions options = Options(input->View());
    const bool inPieces =
        optional ? ConvertWithOptionsInParallel(input->View(), tabReplacement_, markup, options, *keyWords_,
                                                lineBreak_, stream, 0, threads)
                 : options.lineEndsStayPut &&
                       EscapeAndColorizeInParallel(input->View(), tabReplacement_, markup, *keyWords_, lineBreak_,
                                                   stream, 0, threads);
    if (!inPieces) {
      StringBuilder code;
      CodeWriter writer(code, lineBreak_);
      LineColorizer colorizer(markup, *keyWords_);
      if (optional) {
        ConvertWithOptions(input->View(), tabReplacement_, markup, options, *keyWords_, writer);
      } else {
        EscapeThenColorize(input->View(), tabReplacement_, colorizer, writer);
      }
      writer.Finish();
      stream.Put(code.View());
    }
  } catch (const std::bad_alloc&) {
    Raise(errors::OutOfMemory);
  }
  stream.Put(codeEndDoc_);
  stream.Finish();
}

bool Convert::ConvertDeferredInput(const Markup& markup, ByteStream& stream) {
  // Line numbers are as wide as the text's last one; an empty tab text may join a CR to an LF
  // further on; the workers of a large file decode it before they convert it.
  // A tab text that is not empty keeps line ends put in any source: the options of no text hold.
  const ConversionOptions options = Options(TextView());
  if (lineNumbers_ || tabReplacement_.empty() || !options.lineEndsStayPut ||
      ConversionWorkers(deferred_->file->Size()) > 1)
    return false;
  const bool optional = accurate_ || plainEscaping_;
  const StreamedConversion convert = [&](TextView text, TextView around) {
    if (optional) {
      ConversionOptions pieceOptions = options;
      pieceOptions.within = around;
      ConvertWithOptionsInParallel(text, tabReplacement_, markup, pieceOptions, *keyWords_, lineBreak_, stream, 0);
    } else {
      EscapeAndColorizeInParallel(text, tabReplacement_, markup, *keyWords_, lineBreak_, stream, 0);
    }
  };
  // Accurate colouring cuts a long line as it comes, unless the separator needs all of the line.
  std::optional<LongLineCutter> cutter;
  if (accurate_ && !markup.separator) cutter.emplace(*keyWords_);
  StreamOutcome outcome;
  try {
    outcome = ConvertStreamed(*deferred_->file, deferred_->codePage, convert, StreamOptions(),
                              cutter ? &*cutter : nullptr);
  } catch (const std::bad_alloc&) {
    Raise(errors::OutOfMemory);
  }
  switch (outcome) {
    case StreamOutcome::Appended:
      return true;
    case StreamOutcome::HoldsNul:
      RaiseNulCharacters(deferred_->path);
    case StreamOutcome::NeedsWholeFile:
      break;
  }
  return false;
}

ConversionOptions Convert::Options(TextView source) const {
  return ConversionOptions{accurate_,     lineNumbers_,
                           plainEscaping_, IsVbNetFile(fileName_),
                           LineEndsStayPut(source, tabReplacement_), codeString_,
                           codeLineNumber_};
}

void Convert::EscapeText(TextView text, StringBuilder& out) const {
  if (plainEscaping_) return EscapeTextPlain(text, tabReplacement_, out);
  ::vindral::EscapeText(text, tabReplacement_, out);
}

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
