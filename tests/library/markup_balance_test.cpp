// Whatever the source, every line of a document closes what it opens: browsers would otherwise
// paint every later line in the comment colour, and forums refuse unbalanced tags. Checked with
// the shipped keywords and conversion scripts, as the programs run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "automation/Text.h"
#include "vindral/Convert.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"

namespace vindral {
namespace {

using automation::Ref;
using automation::Text;
using automation::TextView;
namespace fs = std::filesystem;

// The shipped sample sources and the shipped and test scripts, which are VBScript: VB with many comments.
std::vector<fs::path> SourceFiles() {
  const fs::path root(CODETINT_SOURCE_DIR);
  std::vector<fs::path> files;
  for (const fs::path& folder : {root / "tests/browser/fixtures", root / "runtime", root / "tests/vbscript/scripts"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

// Lines whose comments hold apostrophes and REM again and again, in every place a word can hold them.
Text CommentHeavySource() {
  const Text pieces[] = {u"' don't ", u"' it's ", u"REM ", u"REMOVE ", u"PREMIUM ", u"a'b ", u"''' ", u"'", u"REM",
                         u"Rem ", u"Dim ", u"x ", u"As ", u"Integer", u"Sub ", u"End ", u"Function ", u"If ", u"Then ",
                         u"\"it's\" ", u"= ", u"(", u")", u".", u",", u"  ", u"\t", u"<", u"&", u"\u00E9", u"\u00A0"};
  std::mt19937 random(1104);
  Text source;
  for (int line = 0; line < 3000; ++line) {
    for (int n = random() % 14; n > 0; --n) source += pieces[random() % std::size(pieces)];
    source += u"\r\n";
  }
  return source;
}

bool StartsAt(TextView line, size_t at, TextView piece) { return !piece.empty() && line.substr(at).starts_with(piece); }

// Keyword, string, line-number and comment markup in `line` opens and closes in turn and ends
// closed; a line holds at most one comment.
void ExpectBalanced(const Convert& convert, TextView line, const std::string& where) {
  int open = 0, comments = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    const bool comment = StartsAt(line, at, convert.CodeGreen());
    if (comment || StartsAt(line, at, convert.CodeBlue()) || StartsAt(line, at, convert.CodeString()) ||
        StartsAt(line, at, convert.CodeLineNumber())) {
      comments += comment ? 1 : 0;
      ASSERT_EQ(open, 0) << where << ": an opening inside an open one: " << automation::ToUtf8(line);
      ++open;
    } else if (StartsAt(line, at, convert.CodeEndTag())) {
      ASSERT_EQ(open, 1) << where << ": a closing with nothing open: " << automation::ToUtf8(line);
      --open;
    }
  }
  ASSERT_EQ(open, 0) << where << ": left open: " << automation::ToUtf8(line);
  ASSERT_LE(comments, 1) << where << ": " << automation::ToUtf8(line);
}

std::vector<TextView> Lines(TextView text) {
  std::vector<TextView> lines;
  size_t start = 0;
  for (size_t end = text.find(u"\r\n"); end != TextView::npos; end = text.find(u"\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

bool HoldsMarkup(const Convert& convert, TextView line) {
  for (TextView markup : {convert.CodeBlue(), convert.CodeGreen(), convert.CodeEndTag(), convert.CodeString(),
                           convert.CodeLineNumber()})
    if (!markup.empty() && line.find(markup) != TextView::npos) return true;
  return false;
}

class MarkupBalance : public ::testing::TestWithParam<const char*> {};

TEST_P(MarkupBalance, EveryLineClosesWhatItOpens) {
  const Ref<Convert> convert = CreateConvert();
  std::vector<std::pair<std::string, Text>> sources;
  for (const fs::path& file : SourceFiles())
    sources.emplace_back(file.string(), ReadInputFile(automation::FromUtf8(file.string())));
  sources.emplace_back("generated source", CommentHeavySource());
  ASSERT_GT(sources.size(), 10u);
  size_t comments = 0, numbered = 0;
  for (const auto& [name, source] : sources) {
    auto input = automation::MakeRef<StringBuilder>();
    input->Append(source);
    convert->SetStringInput(input);
    convert->SetFileName(automation::FromUtf8(name));
    convert->InitializeCode(automation::FromUtf8(GetParam()));
    convert->SetSeperator(true);
    convert->SetLineNumbers(++numbered % 2 == 0);  // every other source numbered
    ASSERT_FALSE(convert->CodeGreen().empty());
    convert->ConvertCode();
    const Text document = convert->StringOutput()->ToString();
    const Text prologue = convert->CodeBegin()->ToString();
    ASSERT_TRUE(document.starts_with(prologue) && document.ends_with(convert->CodeEndDoc()));
    const TextView code =
        TextView(document).substr(prologue.size(), document.size() - prologue.size() - convert->CodeEndDoc().size());
    const std::vector<TextView> sourceLines = Lines(source), lines = Lines(code);
    ASSERT_EQ(lines.size(), sourceLines.size()) << name;
    for (size_t i = 0; i < lines.size(); ++i) {
      // A line that holds markup text of its own (BBCode.vbs does) proves nothing.
      if (HoldsMarkup(*convert, sourceLines[i])) continue;
      ExpectBalanced(*convert, lines[i], name);
      if (HasFatalFailure()) return;
      if (lines[i].find(convert->CodeGreen()) != TextView::npos) ++comments;
    }
  }
  EXPECT_GT(comments, 2000u);  // the sources hold comments to check
}

INSTANTIATE_TEST_SUITE_P(ShippedScripts, MarkupBalance, ::testing::Values("HTML.vbs", "HTML Document.vbs", "BBCode.vbs"),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param; *c && *c != '.'; ++c)
                             if (*c != ' ') name += *c;
                           return name;
                         });

}  // namespace
}  // namespace vindral
