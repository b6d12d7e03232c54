/*
 * Turns the lines of one source into an HTML page, line by line: each line is escaped, given a
 * numbered anchor and links to the declarations it names, and passed to the colorizer. The
 * conversion script runs first, because the markup, tab text and document frame used after it are
 * read from the same Convert. The code collects in a builder of its own, is joined to the page
 * header, the declarations and the frame, and ends up as ASCII.
 */
#include "SitePage.h"

#include <string_view>

#include "AccurateColorizer.h"
#include "CodeWriter.h"
#include "TextEscaper.h"
#include "UnitBuffer.h"
#include "automation/CodePage.h"
#include "vindral/Convert.h"
#include "vindral/StringBuilder.h"

namespace vindral {

using automation::FromUtf8;
using automation::Text;
using automation::TextView;

namespace {

constexpr char16_t kNoBreakSpace = 160;

TextView Trimmed(TextView text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// `word` must be lower-case letters, as only the text's side is folded, by setting bit 32. A blank
// or the end of the text must follow the word, so "BeginProperty" is no "begin" and "EndProperty"
// no "end".
bool StartsWithWord(TextView text, std::u16string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((text[i] | 32) != word[i]) return false;
  return text.size() == word.size() || text[word.size()] == u' ' || text[word.size()] == u'\t';
}

// CodeLineNumber, the number right-aligned with no-break spaces, one no-break space, CodeEndTag;
// inside the line's anchor. A script that gives numbers no markup gets the site's own.
Text LineNumberAnchor(uint32_t line, size_t width, TextView codeLineNumber, TextView codeEndTag) {
  const Text digits = automation::DecimalText(line);
  const Text id = u"L" + digits;
  Text text = u"<a class=\"line-anchor\" id=\"" + id + u"\" href=\"#" + id + u"\">";
  text += codeLineNumber.empty() ? TextView(u"<span class=\"line-number\">") : codeLineNumber;
  text.append(width > digits.size() ? width - digits.size() : 0, kNoBreakSpace);
  text += digits;
  text += kNoBreakSpace;
  text += codeLineNumber.empty() ? TextView(u"</span>") : codeEndTag;
  text += u"</a>";
  return text;
}

}  // namespace

// Walks down until a line outside any block is none of the known words; a blank line stops it too.
// VERSION, Begin, End, Attribute, Option Explicit gives 4.
size_t DesignerBlockLength(const std::vector<Text>& lines) {
  size_t depth = 0;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const TextView line = Trimmed(lines[i]);
    // Inside a block every line counts, whatever it holds; only the begin and end words move the
    // depth.
    if (depth > 0) {
      if (StartsWithWord(line, u"begin") || StartsWithWord(line, u"beginproperty")) {
        ++depth;
      } else if (StartsWithWord(line, u"end") || StartsWithWord(line, u"endproperty")) {
        --depth;
      }
      continue;
    }
    if (StartsWithWord(line, u"version") || StartsWithWord(line, u"object") || StartsWithWord(line, u"attribute"))
      continue;
    if (StartsWithWord(line, u"begin")) {
      ++depth;
      continue;
    }
    break;
  }
  // A block still open at the last line gives 0, so a source that is cut off is shown unfolded.
  return depth == 0 ? i : 0;
}

std::string RenderSitePage(Convert& convert, TextView script, const std::string& projectName,
                           const site::IndexFile& entry, const SourceLines& source, const CrossReference& index,
                           const std::function<std::string(size_t file)>& pageUrlOf, bool foldDesigner) {
  convert.SetFileName(FromUtf8(entry.title));
  convert.InitializeCode(script);

  const Markup markup{convert.CodeBlue(), convert.CodeGreen(), convert.CodeEndTag(), convert.CodeLine(),
                      convert.Seperator()};
  const Text tab = convert.TabReplacement();
  AccurateColorizer colorizer(markup, convert.CodeString(), convert.KeyWords(), source.dialect,
                              EscapedWidths{tab.size(), false});

  StringBuilder code;
  CodeWriter writer(code, convert.LineBreak());
  const size_t lineCount = source.lines.size();
  size_t width = 1;
  // The digits of the last line number: 120 lines give 3, and no lines give 1.
  for (size_t n = lineCount; n >= 10; n /= 10) ++width;
  const size_t folded = foldDesigner ? DesignerBlockLength(source.lines) : 0;
  if (folded) {
    writer.Write(u"<details class=\"designer\"><summary>Designer block, lines 1 to " +
                 automation::DecimalText(static_cast<int64_t>(folded)) + u"</summary>");
  }

  UnitBuffer escaped;
  std::vector<Text> texts;
  std::vector<AccurateColorizer::Decoration> decorations;
  for (size_t n = 0; n < lineCount; ++n) {
    const Text& line = source.lines[n];
    const uint32_t number = static_cast<uint32_t>(n + 1);
    size_t length = 0;
    bool holdsCr = false;
    EscapeLine(line, 0, tab, escaped, length, holdsCr, scan::WidestVectors());

    texts.clear();
    texts.push_back(LineNumberAnchor(number, width, convert.CodeLineNumber(), convert.CodeEndTag()));
    const std::vector<Link>& links = index.Links(source.file, number);
    for (const Link& link : links) {
      const Definition& target = index.Definitions()[link.definition];
      // A target in the same file needs only the fragment, such as "#L12".
      const std::string url = (target.file == source.file ? std::string() : pageUrlOf(target.file)) + "#L" +
                              std::to_string(target.line);
      texts.push_back(u"<a class=\"ref\" href=\"" + FromUtf8(site::Escaped(url)) + u"\">");
    }
    decorations.clear();
    // The anchor is a complete element put in at column 0, so its range is empty and it has no
    // closing text. It takes texts[0], which is why link l finds its opening tag in texts[l + 1].
    decorations.push_back({0, 0, texts[0], {}});
    for (size_t l = 0; l < links.size(); ++l) decorations.push_back({links[l].begin, links[l].end, texts[l + 1], u"</a>"});
    colorizer.DecorateNextLine(decorations);
    colorizer.ColorizeLine(AccurateColorizer::SourceLine{line.data(), line.size(), false, line.size()},
                           AccurateColorizer::EscapedLine{escaped.Data(), length, holdsCr}, false, writer);
    // The closing tag stands in for the line end after the last folded line, also when the whole
    // source is folded.
    if (folded && n + 1 == folded) {
      writer.Write(u"</details>");
    } else if (n + 1 < lineCount) {
      writer.WriteLineEnd();
    }
  }
  writer.Finish();

  // ASCII with character references: right whatever charset the script's prologue declares.
  Text page;
  // When the script makes no document of its own, the page supplies the frame here and closes it
  // after the script's end text; both tests must agree.
  if (!convert.MakeDocument()) {
    page = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + FromUtf8(site::Escaped(entry.title)) +
           u"</title>\n</head>\n<body>\n";
  }
  page += convert.CodeBegin()->View();
  page += FromUtf8(site::PageHeader(projectName, entry));
  page += code.View();
  page += FromUtf8(site::DeclarationsSection(entry));
  page += convert.CodeEndDoc();
  if (!convert.MakeDocument()) page += u"</body>\n</html>\n";
  return site::AsciiWithReferences(page);
}

}  // namespace vindral
