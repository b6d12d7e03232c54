#include "LineColorizer.h"

#include <gtest/gtest.h>

#include <random>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "TextEscaper.h"
#include "automation/SafeArray.h"
#include "engine_test_support.h"
#include "vindral/Convert.h"

namespace vindral {
namespace {

using automation::Text;
using testing::ErrorOf;

class Colorizer : public ::testing::Test {
 protected:
  void SetUp() override {
    convert = automation::MakeRef<Convert>();
    convert->SetCodeBlue(u"[K]");
    convert->SetCodeEndTag(u"[/]");
    convert->SetCodeGreen(u"[C]");
    convert->SetCodeLine(u"[L]");
    convert->SetSeperator(true);
    for (const char16_t* k : {u"Public", u"Sub", u"Function", u"Property", u"End", u"Exit", u"Dim", u"As",
                              u"Integer", u"If", u"Then"})
      convert->AddKeyWord(k);
    convert->AddKeyWord(u"Get", {automation::Variant(u"Property")});
  }
  Text Colorize(const Text& text) { return convert->ColorizeLines(text); }
  // The same with the baseline vectors, whatever the processor has.
  Text ColorizeWithBaselineVectors(const Text& text) {
    const Markup markup{convert->CodeBlue(), convert->CodeGreen(), convert->CodeEndTag(), convert->CodeLine(),
                        convert->Seperator()};
    StringBuilder colorized;
    CodeWriter writer(colorized, TextView());
    LineColorizer(markup, convert->KeyWords(), scan::Vectors::Baseline).Colorize(text, writer);
    writer.Finish();
    return colorized.ToString();
  }

  automation::Ref<Convert> convert;
};

TEST_F(Colorizer, MarksUpLinesAsTheExamplesShow) {
  struct Case {
    Text line, expected;
  };
  const Case cases[] = {
      {u"Public Sub Foo()", u"[L][K]Public [/][K]Sub [/]Foo()"},
      {u"Dim a As Integer, b ' note", u"[K]Dim [/]a [K]As [/][K]Integer, [/]b [C]' note[/]"},
      {u"End Sub", u"[K]End [/][K]Sub[/]"},
      {u"If x Then Exit Sub", u"[K]If [/]x [K]Then [/][K]Exit [/][K]Sub[/]"},
      {u"Public Property Get Name()", u"[L][K]Public [/][K]Property [/][K]Get [/]Name()"},
      {u"Sub Main() ' entry", u"[L][K]Sub [/]Main() [C]' entry[/]"},
      {u"End Sub ' done", u"[K]End [/][K]Sub [/][C]' done[/]"},
      {u"If(x) Then", u"[K]If([/]x) [K]Then[/]"},
      {u"x = 1 REM set", u"x = 1 [C]REM set[/]"},
      {u"x = 1 Rem set", u"x = 1 Rem set"},
      {u"PREMIUM = 1", u"[C]PREMIUM = 1[/]"},
      {u"' it's", u"[C]' it's[/]"},
      {u"a = b&#60;c", u"a = b&#60;c"},
      {u"Function1 = 2", u"Function1 = 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Colorize(c.line), c.expected) << automation::ToUtf8(c.line);
}

// However many markers follow in the line, the first one opens the comment and the line's end closes it.
TEST_F(Colorizer, ALineHoldsAtMostOneComment) {
  struct Case {
    Text line, expected;
  };
  const Text padding(40, u'x');
  const Case cases[] = {
      {u"x = 1 ' don't REMOVE", u"x = 1 [C]' don't REMOVE[/]"},
      {u"REM it's REM", u"[C]REM it's REM[/]"},
      {u"a'b'c", u"[C]a'b'c[/]"},
      {u"PREMIUM ' x", u"[C]PREMIUM ' x[/]"},
      {u"Dim s ' \"it's\" (REM) If", u"[K]Dim [/]s [C]' \"it's\" (REM) If[/]"},
      // Markers far apart, in different blocks of the scan.
      {u"End ' " + padding + u" it's " + padding + u"'", u"[K]End [/][C]' " + padding + u" it's " + padding + u"'[/]"},
      {u"If " + padding + u"' '" + padding + u"REM", u"[K]If [/][C]" + padding + u"' '" + padding + u"REM[/]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Colorize(c.line), c.expected) << automation::ToUtf8(c.line);
    EXPECT_EQ(ColorizeWithBaselineVectors(c.line), c.expected) << automation::ToUtf8(c.line);
  }
}

TEST_F(Colorizer, SeparatorFollowsTheProcedureKeyWordsOfTheLine) {
  struct Case {
    Text line, expected;
  };
  const Case cases[] = {
      {u"End Sub ' Function", u"[K]End [/][K]Sub [/][C]' Function[/]"},
      {u"Sub Main ' End", u"[L][K]Sub [/]Main [C]' End[/]"},
      {u"Exit Function", u"[K]Exit [/][K]Function[/]"},
      {u"End Property", u"[K]End [/][K]Property[/]"},
      {u"Declare Function Foo Lib", u"[L]Declare [K]Function [/]Foo Lib"},
      {u"x = a.Sub", u"[L]x = a.[K]Sub[/]"},
      {u"Private Property Let X()", u"[L]Private [K]Property [/]Let X()"},
  };
  for (const Case& c : cases) EXPECT_EQ(Colorize(c.line), c.expected) << automation::ToUtf8(c.line);

  convert->SetSeperator(false);
  EXPECT_EQ(Colorize(u"Public Sub Foo()"), u"[K]Public [/][K]Sub [/]Foo()");
}

TEST(ColorizerFlags, ComeOnlyFromTableEntries) {
  auto convert = automation::MakeRef<Convert>();
  convert->SetCodeLine(u"[L]");
  convert->SetSeperator(true);
  convert->AddKeyWord(u"Dim");
  EXPECT_EQ(convert->ColorizeLines(u"Public Sub Foo()"), u"Public Sub Foo()");
  convert->AddKeyWord(u"SUB");
  EXPECT_EQ(convert->ColorizeLines(u"End Sub"), u"[L]End Sub");
  // A context test that fails still sets the flag of an entry that passed the text test.
  auto restricted = automation::MakeRef<Convert>();
  restricted->SetCodeLine(u"[L]");
  restricted->SetSeperator(true);
  restricted->AddKeyWord(u"Function", {automation::Variant(u"Declare")});
  EXPECT_EQ(restricted->ColorizeLines(u"Public Static Function F"), u"[L]Public Static Function F");
}

TEST_F(Colorizer, LinesSplitAtCrLfOnlyAndEmptyLinesStayEmpty) {
  struct Case {
    Text text, expected;
  };
  const Case cases[] = {
      {u"", u""},
      {u"\r\n", u"\r\n"},
      {u"\r\n\r\n", u"\r\n\r\n"},
      {u"Sub A\r\n\r\nSub B\r\n", u"[L][K]Sub [/]A\r\n\r\n[L][K]Sub [/]B\r\n"},
      {u"Dim\nAs", u"[K]Dim\n[/][K]As[/]"},
      {u"' a\r\nDim", u"[C]' a[/]\r\n[K]Dim[/]"},
      {u"Dim\r\rx", u"[K]Dim\r[/]\rx"},
      {u"Public Property \u00A0Get Name()", u"[L][K]Public [/][K]Property [/]\u00A0Get Name()"},
      {u"If\u00A0\u00A0\u00A0\u00A0x", u"If\u00A0\u00A0\u00A0\u00A0x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Colorize(c.text), c.expected) << automation::ToUtf8(c.text);
}

TEST(ColorizerWords, WordEndCharactersCanEachBeMarkedUp) {
  auto convert = automation::MakeRef<Convert>();
  convert->SetCodeBlue(u"[K]");
  convert->SetCodeEndTag(u"[/]");
  convert->AddKeyWord(u"");
  EXPECT_EQ(convert->ColorizeLines(u"()"), u"[K]([/][K])[/]");
}

// A user who empties the keywords script still gets comments coloured, and nothing else.
TEST(ColorizerEmptyTable, MarksUpCommentsOnly) {
  auto empty = automation::MakeRef<Convert>();
  empty->SetCodeBlue(u"[K]");
  empty->SetCodeGreen(u"[C]");
  empty->SetCodeEndTag(u"[/]");
  empty->SetCodeLine(u"[L]");
  empty->SetSeperator(true);
  struct Case {
    Text text, expected;
  };
  const Case cases[] = {
      {u"\r\n' only a comment\r\n", u"\r\n[C]' only a comment[/]\r\n"},
      {u"Public Sub Main() ' it's REM", u"Public Sub Main() [C]' it's REM[/]"},
      {u"Dim a\r\n() . ,\u00A0\u8000x\u00E9", u"Dim a\r\n() . ,\u00A0\u8000x\u00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(empty->ColorizeLines(c.text), c.expected) << automation::ToUtf8(c.text);
}

TEST(ColorizerErrors, LookupErrorsReachTheCaller) {
  auto convert = automation::MakeRef<Convert>();
  convert->AddKeyWord(u"Get", {automation::Variant(automation::SafeArray::FromValues({}))});
  EXPECT_EQ(ErrorOf([&] { convert->ColorizeLines(u"a b Get"); }), 13);
  EXPECT_EQ(convert->ColorizeLines(u"a Get"), u"a Get");  // second word: no context test
}

TEST(SplitWords, EachWordEndsWithOneWordEndCharacter) {
  struct Case {
    Text line;
    std::vector<Text> words;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"Dim a", {u"Dim ", u"a"}},
      {u"ab ", {u"ab "}},
      {u"  ", {u" ", u" "}},
      {u"x.y(z)", {u"x.", u"y(", u"z)"}},
      {u"a,b c", {u"a,b ", u"c"}},
      {u"a\u00A0\u00A0b", {u"a\u00A0", u"\u00A0", u"b"}},
      {u"\uAC00x\u7FFFy", {u"\uAC00", u"x\u7FFFy"}},
      {u"a\tb\x1F", {u"a\t", u"b\x1F"}},
      {u"b&#60;c", {u"b&#60;c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert::SplitWords(c.line), c.words) << automation::ToUtf8(c.line);
}

TEST(SplitWords, LongLinesSplitAtEveryWordEnd) {
  std::mt19937 random(11);
  const char16_t alphabet[] = {u'a', u'R', u'E', u'M', u'\'', u' ', u'.', u'(', u')', u',', u'\u00A0',
                               u'\u8000', u'\u7FFF', u'\x1F', u'!', u'\r', u'\n'};
  for (int round = 0; round < 2000; ++round) {
    Text line(1 + random() % 100, u'b');
    for (char16_t& c : line)
      if (random() % 3 == 0) c = alphabet[random() % std::size(alphabet)];
    std::vector<Text> expected;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const char16_t c = line[i];
      if (c == 160 || c == 46 || c == 40 || c == 41 || c < 33 || c >= 32768 || i + 1 == line.size()) {
        expected.push_back(line.substr(start, i + 1 - start));
        start = i + 1;
      }
    }
    ASSERT_EQ(Convert::SplitWords(line), expected) << automation::ToUtf8(line);
  }
}

// One line marked up word by word with the general lookup, as the rules read.
Text ReferenceLine(const Convert& convert, const Text& line) {
  const std::vector<Text> words = Convert::SplitWords(line);
  Text body;
  bool inComment = false;
  uint8_t flags = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const Text& word = words[i];
    if (!inComment && (word.find(u'\'') != Text::npos || word.find(u"REM") != Text::npos)) {
      body += u"[C]" + word;
      inComment = true;
      continue;
    }
    if (!inComment) {
      const KeyWordTable::Match match =
          convert.KeyWords().Find(word, static_cast<int32_t>(i), i ? TextView(words[i - 1]) : TextView());
      flags |= match.procedureFlags;
      if (match.entry >= 0) {
        body += u"[K]" + word + u"[/]";
        continue;
      }
    }
    body += word;
  }
  if (inComment) body += u"[/]";
  const bool separator = (flags & (kProcFunction | kProcSub | kProcProperty)) && !(flags & (kProcExit | kProcEnd));
  return (separator ? u"[L]" : u"") + body;
}

// Long lines whose words cross the colorizer's blocks, with keywords longer than one vector of
// units, commas, markers and codes the simple lookup does not take.
TEST_F(Colorizer, LongLinesMatchTheWordByWordRules) {
  convert->AddKeyWord(u"WithEventsAndMore");
  convert->AddKeyWord(u"ParamArray");
  convert->AddKeyWord(u"x\u00E9");
  convert->AddKeyWord(u"Text", {automation::Variant(u"Compare")});
  convert->AddKeyWord(u"Compare");
  const Text pieces[] = {u"Dim ", u"as(", u"INTEGER.", u"withEventsAndMore ", u"WithEventsAndMor ", u"paramarray)",
                         u"ParamArra,y ", u"Get ", u"Property ", u"Compare ", u"Text ", u"x\u00E9 ", u"End ",
                         u"Sub ", u"It's ", u"aREMb ", u"REM", u"R", u"E", u"M", u",", u"\u00A0", u"abcdefghijklmnopq", u"(",
                         u"\uAC00", u"\u8001", u" "};
  std::mt19937 random(5);
  auto checkRandomLines = [&] {
    for (int round = 0; round < 3000; ++round) {
      Text line;
      for (int n = random() % 25; n > 0; --n) line += pieces[random() % std::size(pieces)];
      const Text expected = ReferenceLine(*convert, line);
      ASSERT_EQ(Colorize(line), expected) << automation::ToUtf8(line);
      ASSERT_EQ(ColorizeWithBaselineVectors(line), expected) << automation::ToUtf8(line);
    }
  };
  checkRandomLines();
  // Words of one word-end character can no longer be passed over once one of them is a keyword.
  convert->AddKeyWord(u"(");
  checkRandomLines();
}

// The conversion escapes and colorizes line by line with either vector width: both must give the
// colorized escaped text.
TEST_F(Colorizer, LineByLineEqualsEscapingThenColorizing) {
  const Text pieces[] = {u"Dim ", u"As ", u"Integer", u"Sub ", u"x", u" ", u"  ", u"\t", u"\r\n", u"\r", u"\n",
                         u"' c", u"REM ", u"<", u"&", u"\u00E9", u"(", u")", u",", u"\u00A0", u"Property Get "};
  const Markup markup{convert->CodeBlue(), convert->CodeGreen(), convert->CodeEndTag(), convert->CodeLine(),
                      convert->Seperator()};
  auto lineByLine = [&](const Text& source, scan::Vectors vectors) {
    StringBuilder colorized;
    CodeWriter writer(colorized, u"[BR]");
    LineColorizer(markup, convert->KeyWords(), vectors).EscapeAndColorize(source, u"tt", writer);
    writer.Finish();
    return colorized.ToString();
  };
  std::mt19937 random(13);
  for (int round = 0; round < 1500; ++round) {
    Text source;
    for (int n = random() % 40; n > 0; --n) source += pieces[random() % std::size(pieces)];
    StringBuilder escaped;
    EscapeText(source, u"tt", escaped);
    StringBuilder expected;
    CodeWriter writer(expected, u"[BR]");
    LineColorizer(markup, convert->KeyWords()).Colorize(escaped.View(), writer);
    writer.Finish();
    ASSERT_EQ(lineByLine(source, scan::WidestVectors()), expected.ToString()) << automation::ToUtf8(source);
    ASSERT_EQ(lineByLine(source, scan::Vectors::Baseline), expected.ToString()) << automation::ToUtf8(source);
  }
}

}  // namespace
}  // namespace vindral
