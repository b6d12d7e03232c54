/*
 * Converts short Visual Basic sources with a Convert object whose markup texts are bracketed
 * markers such as [K] and [/], so the expected strings show where each piece lands. The usual path
 * is Run, which sets a new input, calls ConvertCode and hands back the output text; settings
 * changed in a test stay in force for its later runs. Fixed cases cover line ends, tabs, keywords,
 * builder growth and failures. Two randomized tests compare the single call with DocumentByParts,
 * which escapes, colorizes and adds line breaks as separate steps on the same object.
 */
#include <gtest/gtest.h>

#include <random>

#include "automation/SafeArray.h"
#include "engine_test_support.h"
#include "vindral/Convert.h"

namespace vindral {
namespace {

using automation::Ref;
using automation::Text;
using testing::ErrorOf;

const Text kNbsp(1, u'\u00A0');

// The conversion object as the example script leaves it.
class Driver : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so keywords and markup added by one test do not
  // reach the next. CodeBegin needs no builder set here because a new Convert already has an empty
  // one.
  void SetUp() override {
    convert = automation::MakeRef<Convert>();
    convert->CodeBegin()->Append(u"[BEGIN]");
    convert->SetCodeEndDoc(u"[END]");
    convert->SetLineBreak(u"[BR]");
    convert->SetCodeBlue(u"[K]");
    convert->SetCodeEndTag(u"[/]");
    convert->SetCodeGreen(u"[C]");
    for (const char16_t* k : {u"Dim", u"As", u"Integer"}) convert->AddKeyWord(k);
  }
  // The input stays on the object afterwards, which lets a test call ConvertCode again by itself.
  // A nonzero result is reported without stopping the test.
  Text Run(const Text& source) {
    auto input = automation::MakeRef<StringBuilder>();
    input->Append(source);
    convert->SetStringInput(input);
    EXPECT_EQ(convert->ConvertCode(), 0);
    return convert->StringOutput()->ToString();
  }

  Ref<Convert> convert;
};

TEST_F(Driver, AssemblesPrologueCodeAndEpilogue) {
  // A blank after a keyword goes inside the keyword's markup, and the less-than sign becomes a
  // numeric reference.
  const Text source = u"Dim a As Integer\r\na = b<c ' test";
  EXPECT_EQ(Run(source), u"[BEGIN][K]Dim [/]a [K]As [/][K]Integer[/][BR]\r\na = b&#60;c [C]' test[/][END]");
  // An empty LineBreak leaves the CR LF itself in place.
  convert->SetLineBreak(u"");
  EXPECT_EQ(Run(source), u"[BEGIN][K]Dim [/]a [K]As [/][K]Integer[/]\r\na = b&#60;c [C]' test[/][END]");
}

TEST_F(Driver, LineEndsOfTheSource) {
  struct Case {
    Text lineBreak, source, expected;
  };
  // A line end is the pair CR LF; a lone CR or LF passes through as a character of the line. In
  // the last case the first CR is followed by another CR, so it stays with a, and the break goes
  // before the second one, which has the LF.
  const Case cases[] = {
      {u"[BR]", u"", u"[BEGIN][END]"},
      {u"[BR]", u"Dim\r\n", u"[BEGIN][K]Dim[/][BR]\r\n[END]"},
      {u"[BR]", u"\r\n\r\n", u"[BEGIN][BR]\r\n[BR]\r\n[END]"},
      {u"<br>\r\n", u"a\r\nb", u"[BEGIN]a<br>\r\n\r\nb[END]"},
      {u"[BR]", u"a\nb\rc", u"[BEGIN]a\nb\rc[END]"},
      {u"[BR]", u"Dim\nAs", u"[BEGIN][K]Dim\n[/][K]As[/][END]"},
      {u"[BR]", u"a\r\r\nb", u"[BEGIN]a\r[BR]\r\nb[END]"},
  };
  for (const Case& c : cases) {
    convert->SetLineBreak(c.lineBreak);
    EXPECT_EQ(Run(c.source), c.expected) << automation::ToUtf8(c.source);
  }
}

TEST_F(Driver, LineBreakAlsoPrecedesLineEndsInTheMarkup) {
  convert->SetCodeEndTag(u"[/]\r\n");
  EXPECT_EQ(Run(u"Dim a"), u"[BEGIN][K]Dim [/][BR]\r\na[END]");
  // A pair that only forms where a lone CR of the source meets the markup.
  convert->SetCodeEndTag(u"\n[/]");
  // The source's CR is kept inside the keyword's markup, so it comes right before the LF of the
  // end tag, and the break goes in front of that pair.
  EXPECT_EQ(Run(u"Dim\r"), u"[BEGIN][K]Dim[BR]\r\n[/][END]");
  convert->SetCodeEndTag(u"[/]");
  convert->SetCodeBlue(u"\r");
  // Here the CR is the opening markup and D follows it, so it forms no pair and gets no break. The
  // lone LF after x gets none either.
  EXPECT_EQ(Run(u"x\n\r\nDim"), u"[BEGIN]x\n[BR]\r\n\rDim[/][END]");
  convert->SetCodeEndTag(u"");
  // With an empty end tag the word's own CR stands next to the CR of the line end. The break goes
  // between them, since the second one has the LF.
  EXPECT_EQ(Run(u"Dim\r\r\nx"), u"[BEGIN]\rDim\r[BR]\r\nx[END]");
}

TEST_F(Driver, IndentationAndTabsKeepTheirColumns) {
  EXPECT_EQ(Run(u"Sub A\r\n    Dim x"), u"[BEGIN]Sub A[BR]\r\n" + Text(4, u'\u00A0') + u"[K]Dim [/]x[END]");
  // The tab is replaced before keywords are looked up, and Dim followed by no-break spaces is not
  // taken as the keyword. With tt as tab text, DimttAs is a single word.
  EXPECT_EQ(Run(u"Dim\tx"), u"[BEGIN]Dim" + Text(4, u'\u00A0') + u"x[END]");
  convert->SetTabReplacement(u"tt");
  EXPECT_EQ(Run(u"Dim\tAs"), u"[BEGIN]DimttAs[END]");
}

// Escaping comes first: a tab text that vanishes, or that brings its own CR or LF, makes line ends
// where it meets the CR and LF around it, and the lines are those of the escaped text.
TEST_F(Driver, TabTextsThatJoinACrAndAnLfMakeALineEnd) {
  // Sub, CodeLine and Seperator make a missed line end visible: [L] and the markup of Sub appear
  // when Sub starts a line of code, and not while the comment runs on.
  convert->AddKeyWord(u"Sub");
  convert->SetCodeLine(u"[L]");
  convert->SetSeperator(true);
  struct Case {
    Text tab, source, expected;
  };
  // With an empty tab text, CR tab LF closes up to CR LF and ends the comment, but in CR tab x LF
  // the x keeps them apart and Sub stays in the comment. With LF CR as tab text, CR tab tab LF
  // becomes CR LF CR LF CR LF, hence three breaks.
  const Case cases[] = {
      {u"", u"a = 1 ' note\r\t\nSub Main()", u"[BEGIN]a = 1 [C]' note[/][BR]\r\n[L][K]Sub [/]Main()[END]"},
      {u"", u"' a\r\t\t\t\nSub", u"[BEGIN][C]' a[/][BR]\r\n[L][K]Sub[/][END]"},
      {u"", u"' a\r\tx\nSub", u"[BEGIN][C]' a\rx\nSub[/][END]"},
      {u"\n", u"' a\r\tSub", u"[BEGIN][C]' a[/][BR]\r\n[L][K]Sub[/][END]"},
      {u"\r", u"' a\t\nSub", u"[BEGIN][C]' a[/][BR]\r\n[L][K]Sub[/][END]"},
      {u"\r", u"' a\t\t\nSub", u"[BEGIN][C]' a\r[/][BR]\r\n[L][K]Sub[/][END]"},
      {u"\n\r", u"' a\r\t\t\nSub", u"[BEGIN][C]' a[/][BR]\r\n[BR]\r\n[BR]\r\n[L][K]Sub[/][END]"},
  };
  for (const Case& c : cases) {
    convert->SetTabReplacement(c.tab);
    EXPECT_EQ(Run(c.source), c.expected) << automation::ToUtf8(c.source);
  }
}

// Escaping writes codes from 128 to 32767 as references, so a keyword holding one is never met,
// and case mapping makes none of them an ASCII letter.
TEST_F(Driver, KeyWordsHoldingCodesFrom128UpNeverMatch) {
  // Lower-casing could turn the Kelvin sign U+212A into k and U+0130 into i, and these entries
  // would then match the plain key and item in the source.
  for (const char16_t* k : {u"\u212Aey", u"\u0130tem", u"x\u00E9", u"\u00C9t\u00E9"}) convert->AddKeyWord(k);
  EXPECT_EQ(Run(u"key = item + KEY + x\u00E9 + \u212Aey + \u00E9t\u00E9"),
            u"[BEGIN]key = item + KEY + x&#233; + &#8490;ey + &#233;t&#233;[END]");
}

TEST_F(Driver, EachCallGivesANewOutputAndLeavesTheInputs) {
  const Text first = Run(u"Dim a");
  // Holding the first output keeps it alive, so the inequality below compares two existing
  // builders and the later check can see that its text was left alone.
  const Ref<StringBuilder> firstOutput = convert->StringOutput();
  const Ref<StringBuilder> input = convert->StringInput();
  EXPECT_EQ(convert->ConvertCode(), 0);
  EXPECT_NE(convert->StringOutput(), firstOutput);
  EXPECT_EQ(convert->StringOutput()->ToString(), first);
  EXPECT_EQ(firstOutput->ToString(), first);
  EXPECT_EQ(input->ToString(), u"Dim a");
  EXPECT_EQ(convert->CodeBegin()->ToString(), u"[BEGIN]");
}

TEST_F(Driver, OutputCapacityIsThatOfOneAppendPerPiece) {
  Text source;
  for (int i = 0; i < 2000; ++i) source += u"Dim x As Integer ' <note>\r\n";
  const Text document = Run(source);
  const Ref<StringBuilder> output = convert->StringOutput();
  EXPECT_EQ(output->Length(), static_cast<int32_t>(document.size()));
  // The capacity is the length rounded up to a multiple of 4096: a length of 5000 would give 9095
  // / 4096 = 2 blocks, or 8192. The source alone has 54000 characters, well past the first block.
  EXPECT_EQ(output->Capacity(), (output->Length() + 4095) / 4096 * 4096);
}

TEST_F(Driver, FailuresLeaveTheOutputAsFarAsTheCallGot) {
  // A builder set beforehand shows that ConvertCode puts a new output in place before it fails.
  // The prologue is written before the input is needed, so a missing input gives error 91 with
  // [BEGIN] already there.
  const Ref<StringBuilder> old = automation::MakeRef<StringBuilder>();
  convert->SetStringOutput(old);
  convert->SetStringInput(nullptr);
  EXPECT_EQ(ErrorOf([&] { convert->ConvertCode(); }), 91);
  ASSERT_TRUE(convert->StringOutput());
  EXPECT_NE(convert->StringOutput(), old);
  EXPECT_EQ(convert->StringOutput()->ToString(), u"[BEGIN]");

  convert->SetCodeBegin(nullptr);
  EXPECT_EQ(ErrorOf([&] { convert->ConvertCode(); }), 91);
  EXPECT_EQ(convert->StringOutput()->ToString(), u"");

  // A context list that cannot be compared fails the lookup of the third word, after an empty
  // line was written.
  auto bare = automation::MakeRef<Convert>();
  bare->AddKeyWord(u"Get", {automation::Variant(automation::SafeArray::FromValues({}))});
  bare->CodeBegin()->Append(u"<pre>");
  bare->SetLineBreak(u"<br>");
  auto input = automation::MakeRef<StringBuilder>();
  input->Append(u"\r\na b Get");
  bare->SetStringInput(input);
  EXPECT_EQ(ErrorOf([&] { bare->ConvertCode(); }), 13);
  // The output holds the prologue alone: neither the break of the empty first line nor the words a
  // and b have reached it when error 13 leaves the call.
  EXPECT_EQ(bare->StringOutput()->ToString(), u"<pre>");
  EXPECT_EQ(bare->StringOutput()->Capacity(), 4096);
}

// The document assembled step by step from the object's own parts: escape all, colorize all, then
// put LineBreak in front of every CR LF.
Text DocumentByParts(Convert& convert, const Text& source) {
  // The object's own EscapeText and ColorizeLines do the work here, so a comparison with
  // ConvertCode tests how the steps are joined, not whether each step is right.
  StringBuilder escaped;
  convert.EscapeText(source, escaped);
  const Text code = convert.ColorizeLines(escaped.ToString());
  Text withBreaks;
  for (size_t i = 0; i < code.size(); ++i) {
    // The length test covers a CR at the very end. Scanning the colorized code gives pairs brought
    // by the markup a break too, while CodeBegin, CodeEndDoc and the text of LineBreak are added
    // unscanned.
    if (code[i] == u'\r' && i + 1 < code.size() && code[i + 1] == u'\n') {
      withBreaks += convert.LineBreak() + u"\r\n";
      ++i;
    } else {
      withBreaks += code[i];
    }
  }
  return convert.CodeBegin()->ToString() + withBreaks + convert.CodeEndDoc();
}

TEST_F(Driver, WholeConversionEqualsItsStepsOneAfterAnother) {
  // The fixed seed gives the same sources and settings on each run, so a failure can be repeated.
  std::mt19937 random(3);
  // Separate CR and LF pieces can meet as a pair, and U+00E9 and U+AC00 lie on either side of the
  // 32767 limit for references.
  const Text pieces[] = {u"Dim ", u"As ", u"Integer", u"Sub ", u"x", u" ", u"  ", u"\t", u"\r\n", u"\r", u"\n",
                         u"' c", u"REM ", u"<", u"&", u"\u00E9", u"(", u")", u",", u"\u00A0", u"\uAC00"};
  const Text tabs[] = {Text(4, u'\u00A0'), u"", u"\r\n", u"\r", u"\n", u"tt"};
  const Text markups[] = {u"[K]", u"\r", u"\n", u"<br>\r\n", u""};
  convert->AddKeyWord(u"Sub");
  convert->AddKeyWord(u"Get", {automation::Variant(u"Property")});
  for (int round = 0; round < 1500; ++round) {
    Text source;
    for (int n = random() % 30; n > 0; --n) source += pieces[random() % std::size(pieces)];
    convert->SetTabReplacement(tabs[random() % std::size(tabs)]);
    convert->SetCodeBlue(markups[random() % std::size(markups)]);
    convert->SetCodeEndTag(markups[random() % std::size(markups)]);
    convert->SetLineBreak(random() % 2 ? u"[BR]" : u"");
    convert->SetSeperator(random() % 2);
    convert->SetCodeLine(u"[L]\r\n");
    ASSERT_EQ(Run(source), DocumentByParts(*convert, source)) << automation::ToUtf8(source);
  }
}

// The tab texts of TabTextsThatJoinACrAndAnLfMakeALineEnd and others against the two steps, on
// sources dense in CR, LF and tabs.
TEST_F(Driver, AnyTabTextGivesTheLinesOfTheEscapedText) {
  convert->AddKeyWord(u"Sub");
  convert->SetCodeLine(u"[L]");
  convert->SetSeperator(true);
  std::mt19937 random(29);
  // Tab stands twice in the list and is drawn twice as often as the other pieces, which raises the
  // chance of CR, tab and LF in a row.
  const Text pieces[] = {u"\r", u"\n", u"\t", u"\t", u"\r\n", u"Sub ", u"Dim", u"' c", u" ", u"x", u"<"};
  const Text tabs[] = {u"", u"\n", u"\r", u"\n\r", u"x\r", u"\nx", u"\r\n", u"\t", u" ", Text(4, u'\u00A0')};
  for (int round = 0; round < 3000; ++round) {
    Text source;
    for (int n = random() % 16; n > 0; --n) source += pieces[random() % std::size(pieces)];
    convert->SetTabReplacement(tabs[random() % std::size(tabs)]);
    ASSERT_EQ(Run(source), DocumentByParts(*convert, source))
        << automation::ToUtf8(source) << " / tab " << automation::ToUtf8(convert->TabReplacement());
  }
}

}  // namespace
}  // namespace vindral
