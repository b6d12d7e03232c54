#include "OptionalConversion.h"

#include <optional>
#include <string>

#include "AccurateColorizer.h"
#include "CodeWriter.h"
#include "LineNumbering.h"
#include "TextEscaper.h"
#include "UnitBuffer.h"
#include "vindral/StringBuilder.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;

// The line colorizer over the escaped text, numbering the lines it sees: for a tab replacement
// that makes or joins line ends, where the escaped text has other lines than the source.
void ColorizeEscapedText(TextView text, Markup markup, bool lineNumbers, TextView codeLineNumber,
                         const KeyWordTable& keyWords, CodeWriter& out) {
  std::optional<LineNumbering> numbers;
  if (lineNumbers) numbers.emplace(codeLineNumber, markup.codeEndTag, LastLineNumber(text));
  markup.numbers = numbers ? &*numbers : nullptr;
  LineColorizer(markup, keyWords).Colorize(text, out);
}

}  // namespace

bool IsVbNetFile(TextView fileName) noexcept {
  const size_t n = fileName.size();
  return n >= 3 && fileName[n - 3] == u'.' && (fileName[n - 2] | 32) == u'v' && (fileName[n - 1] | 32) == u'b';
}

void ConvertWithOptions(TextView source, TextView tabReplacement, Markup markup, const ConversionOptions& options,
                        const KeyWordTable& keyWords, CodeWriter& out) {
  const bool tabMakesLines = !options.lineEndsStayPut;
  if (tabMakesLines && !options.accurate) {
    StringBuilder escaped;
    if (options.plainEscaping) {
      EscapeTextPlain(source, tabReplacement, escaped);
    } else {
      EscapeText(source, tabReplacement, escaped);
    }
    ColorizeEscapedText(escaped.View(), markup, options.lineNumbers, options.codeLineNumber, keyWords, out);
    return;
  }

  std::optional<LineNumbering> numbers;
  if (options.lineNumbers)
    numbers.emplace(options.codeLineNumber, markup.codeEndTag,
                    options.lastLine ? options.lastLine : LastLineNumber(source), options.firstLine);
  markup.numbers = numbers ? &*numbers : nullptr;
  const scan::Vectors vectors = options.widestVectors ? scan::WidestVectors() : scan::Vectors::Baseline;
  std::optional<LineColorizer> seed;
  std::optional<AccurateColorizer> accurate;
  if (options.accurate) {
    accurate.emplace(markup, options.codeString, keyWords,
                     options.vbNet ? VbLineLexer::Dialect::VbNet : VbLineLexer::Dialect::Vb6,
                     EscapedWidths{tabReplacement.size(), options.plainEscaping}, vectors);
    accurate->ReadWithin(options.within);
  } else {
    seed.emplace(markup, keyWords, vectors);
  }

  UnitBuffer escaped;
  size_t start = 0;
  const bool direct = accurate && !tabMakesLines && !options.plainEscaping && options.directLines;
  for (;;) {
    if (!tabMakesLines && !numbers) {
      // A run of empty lines writes its line ends and nothing else.
      size_t empty = 0;
      while (start + 1 < source.size() && source[start] == kCr && source[start + 1] == kLf) {
        ++empty;
        start += 2;
      }
      if (accurate) {
        accurate->EmptyLines(empty, out);
      } else {
        out.WriteLineEnds(empty);
      }
    }
    if (direct && start < source.size()) {
      // Most lines are escaped on their way into the output, many at a time; the others take
      // the escaped way.
      start = accurate->ColorizeSourceLines(source, start, tabReplacement, out);
      const size_t lineEnd = accurate->ColorizeSourceLine(source, start, tabReplacement, out);
      if (lineEnd != TextView::npos) {
        if (lineEnd == source.size()) return;
        start = lineEnd + 2;
        continue;
      }
    }
    size_t length = 0, end = 0;
    bool holdsCr = false;
    const char16_t* units = nullptr;
    if (tabMakesLines) {
      // Accurate mode reads the source lines; the writer finds the line ends in the escaped text.
      end = start;
      for (end = source.find(kCr, end); end != TextView::npos && !(end + 1 < source.size() && source[end + 1] == kLf);
           end = source.find(kCr, end + 1)) {
      }
      if (end == TextView::npos) end = source.size();
      const TextView line = source.substr(start, end - start);
      StringBuilder part;
      if (options.plainEscaping) {
        EscapeTextPlain(line, tabReplacement, part);
      } else {
        // The unit in front of a line is the LF of its line end: as at the text start, a space
        // there is rewritten.
        EscapeText(line, tabReplacement, part);
      }
      length = static_cast<size_t>(part.Length());
      char16_t* d = escaped.Grow(length, 0);
      if (length) std::char_traits<char16_t>::copy(d, part.View().data(), length);
      units = d;
      holdsCr = true;
    } else {
      end = options.plainEscaping ? EscapeLinePlain(source, start, tabReplacement, escaped, length, holdsCr)
                                  : EscapeLine(source, start, tabReplacement, escaped, length, holdsCr, vectors);
      units = escaped.Data();
    }
    const bool last = end == source.size();
    const bool isLine = !(last && start == end);  // the empty remainder after a final line end is no line
    if (accurate) {
      if (isLine) {
        const AccurateColorizer::SourceLine line{source.data() + start, end - start, start > 0, source.size() - start};
        accurate->ColorizeLine(line, AccurateColorizer::EscapedLine{units, length, holdsCr}, !last, out);
      }
    } else if (length == 0) {
      if (isLine && numbers) numbers->Write(out);
      if (!last) out.WriteLineEnd();
    } else {
      seed->ColorizePaddedLine(units, length, holdsCr, !last, out);
    }
    if (last) return;
    start = end + 2;
  }
}

}  // namespace vindral
