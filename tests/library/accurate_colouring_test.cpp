// Accurate colouring, line numbers and the plain escaping, through the conversion as scripts
// drive it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "OptionalConversion.h"
#include "VbLineLexer.h"
#include "automation/SafeArray.h"
#include "engine_test_support.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"

namespace vindral {
namespace {

using automation::Ref;
using automation::Text;
using automation::Variant;
using testing::ErrorOf;
using testing::Invoke;
using testing::kLet;
using testing::kRead;

constexpr char16_t kNbsp = u'\u00A0';

Text Nbsp(const Text& text) {
  Text out = text;
  for (char16_t& c : out)
    if (c == u'~') c = kNbsp;
  return out;
}

std::vector<Text> Lines(const Text& text) {
  std::vector<Text> lines;
  size_t start = 0;
  for (size_t at = text.find(u"\r\n"); at != Text::npos; at = text.find(u"\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

class Accurate : public ::testing::Test {
 protected:
  void SetUp() override {
    convert = automation::MakeRef<Convert>();
    convert->SetCodeBlue(u"[K]");
    convert->SetCodeEndTag(u"[/]");
    convert->SetCodeGreen(u"[C]");
    convert->SetCodeString(u"[S]");
    convert->SetCodeLine(u"[L]");
    convert->SetCodeLineNumber(u"[N]");
    convert->SetSeperator(true);
    convert->SetAccurate(true);
    for (const char16_t* k : {u"Public", u"Sub", u"Function", u"Property", u"End", u"Exit", u"Dim", u"As",
                              u"Integer", u"Long", u"String", u"If", u"Then", u"False", u"Print", u"Close",
                              u"Enum", u"Date"})
      convert->AddKeyWord(k);
    convert->AddKeyWord(u"Get", {Variant(u"Property")});
  }
  Text Run(const Text& source) {
    auto input = automation::MakeRef<StringBuilder>();
    input->Append(source);
    convert->SetStringInput(input);
    EXPECT_EQ(convert->ConvertCode(), 0);
    return convert->StringOutput()->ToString();
  }

  Ref<Convert> convert;
};

TEST(AccurateShipped, TheWorkedExampleWithTheShippedKeyWords) {
  Ref<Convert> convert = CreateConvert();
  convert->SetCodeBlue(u"[K]");
  convert->SetCodeEndTag(u"[/]");
  convert->SetCodeGreen(u"[C]");
  convert->SetCodeString(u"[S]");
  convert->SetCodeLineNumber(u"[N]");
  convert->SetCodeLine(u"[L]");
  convert->SetSeperator(true);
  convert->SetLineNumbers(true);
  convert->SetAccurate(true);
  const Text lines[] = {u"Dim s As String: s = \"it's\" ' it's", u"x = PM_REMOVE: rem done", u"Public Sub Foo()",
                        u"", u"a", u"b", u"c", u"d", u"e", u"x = 10"};
  Text source;
  for (const Text& line : lines) source += line + u"\r\n";
  auto input = automation::MakeRef<StringBuilder>();
  input->Append(source);
  convert->SetStringInput(input);
  convert->ConvertCode();
  const std::vector<Text> out = Lines(convert->StringOutput()->ToString());
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out[0], Nbsp(u"[N]~1~[/][K]Dim[/] s [K]As[/] [K]String[/]: s = [S]\"it's\"[/] [C]' it's[/]"));
  EXPECT_EQ(out[1], Nbsp(u"[N]~2~[/]x = PM_REMOVE: [C]rem done[/]"));
  EXPECT_EQ(out[2], Nbsp(u"[L][N]~3~[/][K]Public[/] [K]Sub[/] Foo()"));
  EXPECT_EQ(out[3], Nbsp(u"[N]~4~[/]"));
  EXPECT_EQ(out[9], Nbsp(u"[N]10~[/]x = 10"));
  EXPECT_EQ(out[10], u"");  // the empty remainder after the last line end has no number
}

TEST_F(Accurate, LinesReadAsVbReadsThem) {
  struct Case {
    Text line, expected;
  };
  const Case cases[] = {
      // Strings: doubled quotes stay inside; an unclosed one runs to the line end.
      {u"s = \"a \"\"Dim\"\" b\" & x", u"s = [S]\"a \"\"Dim\"\" b\"[/] &#38; x"},
      {u"s = \"\"", u"s = [S]\"\"[/]"},
      {u"s = \"open Dim", u"s = [S]\"open Dim[/]"},
      {u"s = \"a\"\"", u"s = [S]\"a\"\"[/]"},
      {u"Print \"x\" ' If", u"[K]Print[/] [S]\"x\"[/] [C]' If[/]"},
      // Rem opens a comment only at the start of a statement, in any case.
      {u"Rem Dim", u"[C]Rem Dim[/]"},
      {u"   REM x", u"~~~[C]REM x[/]"},
      {u"10 Rem note", u"10 [C]Rem note[/]"},
      {u"Start: rem note", u"Start: [C]rem note[/]"},
      {u"x = 1: Rem note", u"x = 1: [C]Rem note[/]"},
      {u"x = 1 Rem note", u"x = 1 Rem note"},
      {u"Foo a:=1 Rem", u"Foo a:=1 Rem"},
      {u"x = PM_REMOVE", u"x = PM_REMOVE"},
      {u"Remark = 1", u"Remark = 1"},
      {u"x.Rem = 1", u"x.Rem = 1"},
      // Type characters stay in the word; a keyword with one is still a keyword.
      {u"s = String$(3, \"x\")", u"s = [K]String$[/](3, [S]\"x\"[/])"},
      {u"n& = Left$(a%, b!) + c# + d@", u"n&#38; = Left$(a%, b!) + c# + d@"},
      {u"d = Date$", u"d = [K]Date$[/]"},
      {u"Dim Long2 As Long)", u"[K]Dim[/] Long2 [K]As[/] [K]Long[/])"},
      // Bracketed names are one word and no keyword.
      {u"Dim [Enum] As Integer", u"[K]Dim[/] [Enum] [K]As[/] [K]Integer[/]"},
      {u"x = [Long Name] + [a", u"x = [Long Name] + [a"},
      // Member names: after "." and "!" no keyword.
      {u"Debug.Print x.Sub", u"Debug.Print x.Sub"},
      {u"rs.Close: rs!Date = 1", u"rs.Close: rs!Date = 1"},
      {u".Close", u".Close"},
      {u"Print(x).Close", u"[K]Print[/](x).Close"},
      {u"With rs: !Date = 1: x = (!Close) + !Print", u"With rs: !Date = 1: x = (!Close) + !Print"},
      // Keywords before punctuation; words are what VB reads as words.
      {u"x = False: Exit Sub", u"x = [K]False[/]: [K]Exit[/] [K]Sub[/]"},
      {u"If(x)Then", u"[K]If[/](x)[K]Then[/]"},
      {u"Function1 = 2", u"Function1 = 2"},
      // Separators from the keywords found only.
      {u"Public Sub Foo() ' x", u"[L][K]Public[/] [K]Sub[/] Foo() [C]' x[/]"},
      {u"End Sub ' Function", u"[K]End[/] [K]Sub[/] [C]' Function[/]"},
      {u"x = a.Sub", u"x = a.Sub"},
      {u"s = \"Sub\"", u"s = [S]\"Sub\"[/]"},
      {u"x = 1 ' Sub", u"x = 1 [C]' Sub[/]"},
      // Escaped text between the markup as the escaping writes it.
      {u"If a<b Then  x = \"<\u00E9>\"", u"[K]If[/] a&#60;b [K]Then[/] ~x = [S]\"&#60;&#233;&#62;\"[/]"},
      {u"\tDim\tx", u"~~~~[K]Dim[/]~~~~x"},
      {u"  caf\u00E9 = 1", u"~~caf&#233; = 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), Nbsp(c.expected)) << automation::ToUtf8(c.line);
}

// With Accurate off the new markup changes nothing: the line colorizer's worked examples.
TEST_F(Accurate, OffLeavesTheLineColorizerAsItIs) {
  convert->SetAccurate(false);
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
      {u"a = b<c", u"a = b&#60;c"},
      {u"Function1 = 2", u"Function1 = 2"},
      {u"s = \"it's\"", u"s = [C]\"it's\"[/]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.expected) << automation::ToUtf8(c.line);
}

TEST_F(Accurate, StringsUnmarkedWithoutCodeString) {
  convert->SetCodeString(u"");
  EXPECT_EQ(Run(u"s = \"Dim\" ' Dim"), u"s = \"Dim\" [C]' Dim[/]");
}

TEST_F(Accurate, CommentsContinueAfterSpaceUnderscoreExceptInVbNet) {
  const Text source = u"' first _\r\n  Dim x _\r\nDim y\r\nRem a _\r\n'b\r\nx = 1 ' c_\r\nDim z";
  struct Case {
    Text fileName;
    Text expected;
  };
  const Case cases[] = {
      {u"C:\\src\\Module1.bas",
       u"[C]' first _[/]\r\n[C]~~Dim x _[/]\r\n[C]Dim y[/]\r\n[C]Rem a _[/]\r\n[C]'b[/]\r\nx = 1 [C]' c_[/]\r\n"
       u"[K]Dim[/] z"},
      {u"Input",
       u"[C]' first _[/]\r\n[C]~~Dim x _[/]\r\n[C]Dim y[/]\r\n[C]Rem a _[/]\r\n[C]'b[/]\r\nx = 1 [C]' c_[/]\r\n"
       u"[K]Dim[/] z"},
      {u"C:\\src\\Greeter.vb",
       u"[C]' first _[/]\r\n~~[K]Dim[/] x _\r\n[K]Dim[/] y\r\n[C]Rem a _[/]\r\n[C]'b[/]\r\nx = 1 [C]' c_[/]\r\n"
       u"[K]Dim[/] z"},
  };
  for (const Case& c : cases) {
    convert->SetFileName(c.fileName);
    EXPECT_EQ(Run(source), Nbsp(c.expected)) << automation::ToUtf8(c.fileName);
  }
  // A continued statement does not start one: Rem there is a word.
  convert->SetFileName(u"Module1.bas");
  EXPECT_EQ(Run(u"Foo a, _\r\nRem\r\nRem x"), u"Foo a, _\r\nRem\r\n[C]Rem x[/]");
  // Nor is a number there a line number, nor one behind another token.
  EXPECT_EQ(Run(u"Foo a, _\r\n10 Rem x\r\n(10 Rem y\r\n10 Rem z"),
            u"Foo a, _\r\n10 Rem x\r\n(10 Rem y\r\n10 [C]Rem z[/]");
  // In a string, " _" is text: the next line starts a statement.
  EXPECT_EQ(Run(u"s = \"a _\r\nRem x"), u"s = [S]\"a _[/]\r\n[C]Rem x[/]");
}

TEST_F(Accurate, ContextListsCompareWithThePreviousWordOfTheLine) {
  convert->AddKeyWord(u"Explicit", {Variant(u"Option")});
  struct Case {
    Text line, expected;
  };
  const Case cases[] = {
      {u"Public Property Get Name()", u"[L][K]Public[/] [K]Property[/] [K]Get[/] Name()"},
      {u"Public Property  Get Name()", u"[L][K]Public[/] [K]Property[/] ~[K]Get[/] Name()"},
      {u"x = y Get", u"x = y Get"},
      {u"Get x", u"[K]Get[/] x"},
      {u"a Get", u"a [K]Get[/]"},
      {u"x = a \"Property\" Get", u"x = a [S]\"Property\"[/] Get"},
      {u"Option Explicit", u"Option [K]Explicit[/]"},
      {u"x: Option Explicit", u"x: Option [K]Explicit[/]"},
      {u"a = b.Option Explicit", u"a = b.Option [K]Explicit[/]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), Nbsp(c.expected)) << automation::ToUtf8(c.line);
}

// Letters from U+8000 up, which end a word for the line colorizer, are part of the word here: a
// keyword at its start, or an empty one that a script registered, does not make it one.
TEST_F(Accurate, WordsWithLettersFrom32768UpStandWhole) {
  convert->AddKeyWord(u"", {Variant(u"x")});
  convert->AddKeyWord(u"\u8A08");
  struct Case {
    Text line, expected;
  };
  const Case cases[] = {
      {u"End\u8A08\u7B97 = Dim\u8A08", u"End\u8A08&#31639; = Dim\u8A08"},
      {u"String\u8A08$ x", u"String\u8A08$ x"},
      {u"\u9AD8 \u9AD8", u"\u9AD8 \u9AD8"},
      {u"x \u8A08 \u8A08$", u"x [K]\u8A08[/] [K]\u8A08$[/]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.expected) << automation::ToUtf8(c.line);
}

TEST_F(Accurate, KeyWordTableAnswersAsForTheLineColorizer) {
  // An empty table marks no keyword; strings and comments are still marked.
  auto bare = automation::MakeRef<Convert>();
  bare->SetAccurate(true);
  bare->SetCodeGreen(u"[C]");
  bare->SetCodeString(u"[S]");
  bare->SetCodeEndTag(u"[/]");
  auto input = automation::MakeRef<StringBuilder>();
  input->Append(u"' only a comment\r\nDim s: s = \"text\"");
  bare->SetStringInput(input);
  bare->ConvertCode();
  EXPECT_EQ(bare->StringOutput()->ToString(), u"[C]' only a comment[/]\r\nDim s: s = [S]\"text\"[/]");
  // A context element without a text form fails when the test reaches it.
  convert->AddKeyWord(u"Bad", {Variant(automation::SafeArray::FromValues({}))});
  EXPECT_EQ(ErrorOf([&] { Run(u"a b Bad"); }), 13);
  EXPECT_EQ(Run(u"a Bad"), u"a [K]Bad[/]");
}

// Line numbers: CodeLine, then CodeLineNumber, the number right-aligned to the width of the
// last line's number with no-break spaces, one no-break space and CodeEndTag.
TEST_F(Accurate, LineNumbersInBothModes) {
  convert->SetLineNumbers(true);
  struct Case {
    bool accurate;
    Text lineBreak, source, expected;
  };
  const Case cases[] = {
      {true, u"", u"", u""},
      {true, u"", u"Sub A", u"[L][N]1~[/][K]Sub[/] A"},
      {false, u"", u"Sub A", u"[L][N]1~[/][K]Sub [/]A"},
      {true, u"[BR]", u"\r\n", u"[N]1~[/][BR]\r\n"},
      {false, u"[BR]", u"\r\n", u"[N]1~[/][BR]\r\n"},
      {true, u"", u"a\r\n\r\nb\r\n", u"[N]1~[/]a\r\n[N]2~[/]\r\n[N]3~[/]b\r\n"},
      {false, u"", u"a\r\n\r\nb\r\n", u"[N]1~[/]a\r\n[N]2~[/]\r\n[N]3~[/]b\r\n"},
      {true, u"", u"a\nb\rc", u"[N]1~[/]a\nb\rc"},
      {false, u"<br>", u"a\r\rb", u"[N]1~[/]a\r\rb"},
      {false, u"", u"' x", u"[N]1~[/][C]' x[/]"},
  };
  for (const Case& c : cases) {
    convert->SetAccurate(c.accurate);
    convert->SetLineBreak(c.lineBreak);
    EXPECT_EQ(Run(c.source), Nbsp(c.expected)) << automation::ToUtf8(c.source) << c.accurate;
  }
  // Widths follow the last line's number.
  for (bool accurate : {true, false}) {
    convert->SetAccurate(accurate);
    convert->SetLineBreak(u"");
    Text source;
    for (int i = 0; i < 100; ++i) source += u"x\r\n";
    const std::vector<Text> out = Lines(Run(source + u"y"));
    ASSERT_EQ(out.size(), 101u);
    EXPECT_EQ(out[0], Nbsp(u"[N]~~1~[/]x"));
    EXPECT_EQ(out[9], Nbsp(u"[N]~10~[/]x"));
    EXPECT_EQ(out[100], Nbsp(u"[N]101~[/]y"));
    EXPECT_EQ(Lines(Run(source)).back(), u"");
    EXPECT_EQ(Lines(Run(source))[99], Nbsp(u"[N]100~[/]x"));
  }
}

TEST_F(Accurate, LineNumbersWithMarkupAndTabsThatHoldLineEnds) {
  convert->SetLineNumbers(true);
  convert->SetLineBreak(u"[BR]");
  convert->SetCodeLineNumber(u"<n>\r\n");
  EXPECT_EQ(Run(u"Dim a"), Nbsp(u"<n>[BR]\r\n1~[/][K]Dim[/] a"));
  convert->SetCodeLineNumber(u"[N]");
  convert->SetTabReplacement(u"\r\n");
  // Accurate mode numbers the source lines, the line colorizer those it is given.
  EXPECT_EQ(Run(u"a\tb\r\nc"), Nbsp(u"[N]1~[/]a[BR]\r\nb[BR]\r\n[N]2~[/]c"));
  convert->SetAccurate(false);
  EXPECT_EQ(Run(u"a\tb\r\nc"), Nbsp(u"[N]1~[/]a[BR]\r\n[N]2~[/]b[BR]\r\n[N]3~[/]c"));
}

TEST_F(Accurate, PlainEscapingWritesCharactersAsTheyAre) {
  convert->SetPlainEscaping(true);
  convert->SetTabReplacement(u"[T]");
  for (bool accurate : {true, false}) {
    convert->SetAccurate(accurate);
    EXPECT_EQ(Run(u"a & b<c> \u00E9\tx  y\u00A0\uAC00\r\n z"), Nbsp(u"a & b<c> \u00E9[T]x ~y\u00A0\uAC00\r\n~z"));
  }
  convert->SetAccurate(true);
  EXPECT_EQ(Run(u"If a<b Then s = \"<\u00E9>\" ' &"), u"[K]If[/] a<b [K]Then[/] s = [S]\"<\u00E9>\"[/] [C]' &[/]");
  convert->SetAccurate(false);
  EXPECT_EQ(Run(u"If a<b Then"), u"[K]If [/]a<b [K]Then[/]");
  StringBuilder escaped;
  convert->EscapeText(u"<&\u00E9\t", escaped);
  EXPECT_EQ(escaped.ToString(), u"<&\u00E9[T]");
}

TEST(AccurateMembers, AppendedAfterTheOthersAndOffByDefault) {
  auto c = automation::MakeRef<Convert>();
  const auto& members = Convert::Table().Members();
  const char16_t* appended[] = {u"Accurate", u"CodeString", u"LineNumbers", u"CodeLineNumber", u"PlainEscaping"};
  ASSERT_GE(members.size(), std::size(appended));
  const size_t first = members.size() - std::size(appended);
  EXPECT_EQ(Text(members[first - 1].name), u"VBClipboard");
  for (size_t i = 0; i < std::size(appended); ++i) {
    EXPECT_EQ(Text(members[first + i].name), appended[i]);
    const Variant value = Invoke(*c, appended[i], kRead);
    EXPECT_TRUE(value.Type() == automation::VarType::Boolean ? value.RawInteger() == 0 : value.ToText().empty())
        << automation::ToUtf8(appended[i]);
  }
  Invoke(*c, u"accurate", kLet, {Variant(int32_t{1})});
  Invoke(*c, u"CodeString", kLet, {Variant(u"<s>")});
  Invoke(*c, u"LINENUMBERS", kLet, {Variant(u"True")});
  Invoke(*c, u"CodeLineNumber", kLet, {Variant(u"<n>")});
  Invoke(*c, u"PlainEscaping", kLet, {Variant(true)});
  EXPECT_TRUE(c->Accurate() && c->LineNumbers() && c->PlainEscaping());
  EXPECT_EQ(c->CodeString(), u"<s>");
  EXPECT_EQ(c->CodeLineNumber(), u"<n>");
  EXPECT_EQ(Invoke(*c, u"Accurate", kRead).RawInteger(), -1);
}

// Differential: with the new members off, the conversion is the escaping followed by the line
// colorizer, whatever CodeString and CodeLineNumber hold; with line numbers, that result with a
// number put behind each line's separator.
Text Strip(Text text, std::initializer_list<const char16_t*> markup) {
  for (const char16_t* m : markup) {
    const Text piece(m);
    for (size_t at = text.find(piece); at != Text::npos; at = text.find(piece, at)) text.erase(at, piece.size());
  }
  return text;
}

// `code` with numbers for the lines of `source`: the lines between CR LF but an empty last one.
Text Numbered(const Text& code, const Text& source) {
  std::vector<Text> lines = Lines(code);
  const std::vector<Text> sourceLines = Lines(source);
  if (sourceLines.back().empty()) lines.pop_back();
  const Text width = automation::DecimalText(static_cast<int32_t>(lines.size()));
  Text out;
  for (size_t i = 0; i < lines.size(); ++i) {
    Text number = automation::DecimalText(static_cast<int32_t>(i + 1));
    number = Text(width.size() - number.size(), kNbsp) + number + kNbsp;
    const bool separator = lines[i].rfind(u"{L}", 0) == 0;
    out += (separator ? u"{L}" : u"") + Text(u"{N}") + number + u"{/}" + lines[i].substr(separator ? 3 : 0);
    if (i + 1 < lines.size() || sourceLines.back().empty()) out += u"\r\n";
  }
  return out;
}

TEST(AccurateDifferential, RandomSources) {
  auto convert = automation::MakeRef<Convert>();
  convert->SetCodeBlue(u"{K}");
  convert->SetCodeEndTag(u"{/}");
  convert->SetCodeGreen(u"{C}");
  convert->SetCodeString(u"{S}");
  convert->SetCodeLine(u"{L}");
  convert->SetCodeLineNumber(u"{N}");
  for (const char16_t* k : {u"Dim", u"As", u"Integer", u"Sub", u"Rem", u"String", u"Then", u"caf\u00E9"})
    convert->AddKeyWord(k);
  convert->AddKeyWord(u"Get", {Variant(u"Property")});
  const Text pieces[] = {u"Dim ", u"As ", u"Integer", u"Sub ", u"x", u" ", u"  ", u"\t", u"\r\n", u"\r", u"\n",
                         u"' c", u"REM ", u"rem", u"<", u"&", u"\u00E9", u"caf\u00E9", u"(", u")", u",", u"\u00A0",
                         u"\uAC00", u"\"", u"\"\"", u":", u"10 ", u".", u"!", u"$", u"[", u"]", u" _", u"Property Get ",
                         u"String$", u"\u7FFF", u"_"};
  const Text tabs[] = {Text(4, kNbsp), u"", u"t", u"tt"};
  std::mt19937 random(17);
  auto run = [&](const Text& source) {
    auto input = automation::MakeRef<StringBuilder>();
    input->Append(source);
    convert->SetStringInput(input);
    convert->ConvertCode();
    return convert->StringOutput()->ToString();
  };
  for (int round = 0; round < 1500; ++round) {
    Text source;
    for (int n = random() % 30; n > 0; --n) source += pieces[random() % std::size(pieces)];
    convert->SetTabReplacement(tabs[random() % std::size(tabs)]);
    convert->SetSeperator(random() % 2);
    const bool breaks = random() % 2;
    convert->SetLineBreak(breaks ? u"{BR}" : u"");
    convert->SetFileName(random() % 2 ? u"a.vb" : u"a.bas");
    convert->SetPlainEscaping(random() % 2);
    StringBuilder escaped;
    convert->EscapeText(source, escaped);
    Text seed = convert->ColorizeLines(escaped.ToString());
    if (breaks) {
      for (size_t at = seed.find(u"\r\n"); at != Text::npos; at = seed.find(u"\r\n", at + 6)) seed.insert(at, u"{BR}");
    }

    convert->SetAccurate(false);
    convert->SetLineNumbers(false);
    ASSERT_EQ(run(source), seed) << automation::ToUtf8(source);
    convert->SetLineNumbers(true);
    ASSERT_EQ(run(source), Numbered(seed, source)) << automation::ToUtf8(source);

    // Accurate mode moves markup only: without it the text is the escaped source.
    convert->SetAccurate(true);
    convert->SetLineNumbers(false);
    const Text accurate = run(source);
    ASSERT_EQ(Strip(accurate, {u"{K}", u"{/}", u"{C}", u"{S}", u"{L}", u"{BR}"}), escaped.ToString())
        << automation::ToUtf8(source);
    convert->SetLineNumbers(true);
    ASSERT_EQ(run(source), Numbered(accurate, source)) << automation::ToUtf8(source);
  }
}

// The conversion of `source` three ways: escaped first; escaped on the way out with the widest
// vectors; with the baseline ones. `pendingCr`: the writer holds back a CR from before.
std::array<Text, 3> ConvertedThreeWays(TextView source, TextView tab, const Markup& markup,
                                       ConversionOptions options, const KeyWordTable& table, TextView lineBreak,
                                       bool pendingCr = false) {
  std::array<Text, 3> texts;
  for (int way = 0; way < 3; ++way) {
    options.directLines = way > 0;
    options.widestVectors = way == 1;
    StringBuilder out;
    CodeWriter writer(out, lineBreak);
    if (pendingCr) writer.Write(u"\r");
    ConvertWithOptions(source, tab, markup, options, table, writer);
    writer.Finish();
    texts[way] = out.ToString();
  }
  return texts;
}

// Lines escaped on their way into the output give the text of lines escaped first and then
// colorized, for every markup and tab text, including the lines that fall back to the second way
// (a CR that ends no line, long lines, markup with CR LF, a pending CR of the writer).
TEST(AccurateDifferential, DirectLinesEqualEscapedLines) {
  KeyWordTable table;
  for (const char16_t* k : {u"Dim", u"As", u"Long&", u"Long", u"Sub", u"End", u"Function", u"Exit", u"Then",
                            u"caf\u00E9", u"[x y]", u"String"})
    table.Add(k, {});
  table.Add(u"Get", {Variant(u"Property")});
  const Text pieces[] = {u"Dim ", u"As ", u"Long&", u"Long", u"Sub ", u"End Sub", u"Function", u"Exit ", u"x",
                         u" ", u"  ", u"   ", u"\t", u"\t\t", u"\r\n", u"\r\n", u"\r", u"\n", u"' c", u"REM ",
                         u"<", u">", u"&", u"&&", u"\u00E9", u"caf\u00E9", u"(", u")", u",", u"\u00A0", u"\uAC00",
                         u"\u7FFF", u"\u8000", u"\"", u"\"a b\"", u":", u"10 ", u".", u"!", u"$", u"[x y]", u"[",
                         u"]", u" _", u"Property Get ", u"String$", u"_", u"abcdefghijklmnopqrstuvwxyz0123456789"};
  const Text tabs[] = {Text(4, kNbsp), u"", u"t", Text(40, u'w'), u"&nbsp;&nbsp;&nbsp;&nbsp;"};
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    Text source;
    const int count = static_cast<int>(random() % 40);
    for (int n = count; n > 0; --n) source += pieces[random() % std::size(pieces)];
    if (round % 20 == 0) source.insert(random() % (source.size() + 1), Text(1000 + random() % 9000, u'a') + u" As");
    if (round % 300 == 7) {
      // A line about as long as the longest written straight, with units that escape to more.
      Text line(size_t{1} << 18, u'a');
      line.resize(line.size() - 64 + random() % 128);
      for (int k = 0; k < 200; ++k) line[random() % line.size()] = u"&\t \u00E9:\"'"[random() % 7];
      source.insert(random() % (source.size() + 1), line);
    }
    const Text& tab = tabs[random() % std::size(tabs)];
    const bool crMarkup = random() % 8 == 0;
    // Markup of every length the writer copies alike: below 16, to 32 and past it.
    const TextView openers[] = {u"<k>", u"<span class=\"keyword\">", u"<span style=\"color: #0000FF\">",
                                u"<span style=\"color: #0000FF; font-weight: bold\">"};
    const TextView opener = openers[random() % std::size(openers)];
    const Markup markup{opener, crMarkup ? u"<c\r\n>" : u"<c>", round % 2 ? u"</>" : u"</span>", u"<hr>",
                        random() % 2 == 0};
    ConversionOptions options;
    options.accurate = true;
    options.vbNet = random() % 2;
    options.lineNumbers = random() % 3 == 0;
    options.codeString = random() % 2 ? u"<s>" : u"";
    options.codeLineNumber = u"<n>";
    const TextView lineBreak = random() % 2 ? TextView(u"<br>") : TextView();
    const bool pendingCr = random() % 8 == 0;  // the writer holds back a CR from before
    const std::array<Text, 3> texts = ConvertedThreeWays(source, tab, markup, options, table, lineBreak, pendingCr);
    ASSERT_EQ(texts[1], texts[0]) << automation::ToUtf8(source) << " tab " << automation::ToUtf8(tab);
    ASSERT_EQ(texts[2], texts[0]) << automation::ToUtf8(source) << " tab " << automation::ToUtf8(tab);
  }
}

// The block lexer's lines escaped on their way out give the text of lines escaped first: lines of lengths about the vector blocks and mask words, and longer than the
// fixed masks hold (also first in the text, or last with no line end, which are read from a
// copy), with the lexical edges the block walk decides by bits (type characters, "!" and "."
// before names, Rem after a line number or ":", continuations, strings and brackets over a block
// end), every unit the escaping rewrites and the codes from 127 up (letters, blanks, keywords
// that hold them).
TEST(AccurateDifferential, BlockLinesEqualEscapedLines) {
  KeyWordTable table;
  for (const char16_t* k : {u"Dim", u"As", u"Long&", u"Long", u"Sub", u"End", u"Function", u"Exit", u"Then", u"[x y]",
                            u"String", u"Rem", u"x1", u"10"})
    table.Add(k, {});
  table.Add(u"Get", {Variant(u"Property")});
  table.Add(u"Text", {Variant(u"Compare"), Variant(u"Option")});
  table.Add(u"caf\u00E9", {});
  const Text pieces[] = {u"Dim ", u"As ", u"Long&", u"Long", u"Sub ", u"End Sub", u"Function", u"Exit ", u"x1",
                         u"x", u" ", u"  ", u"    ", u"\t", u"\t\t", u"' c", u"' c _", u"Rem", u"REM x", u":Rem",
                         u"10 Rem", u"10 ", u"<", u">", u"&", u"&&", u"a&b", u"(", u")", u",", u"\"", u"\"a b\"",
                         u"\"\"", u"\"it's\"", u":", u":=", u".", u"!", u"$", u"rs!f", u"a!!b", u"x$", u"String$",
                         u"1.5", u".Dim", u"! Dim", u"[x y]", u"[", u"]", u" _", u"_", u"Property Get ",
                         u"Option Text", u"Compare Text", u"\n", u"\x01", u"\u007F", u"caf\u00E9", u"\u00E9",
                         u"\u00A0", u" \u00A0_", u"\u3000", u"Dim\u00A0x", u"\"\u00E9\"", u"'\u00E9 _", u"\u7FFF",
                         u"\u8000", u"\uAC00", u"x\u00E9$", u"[\u00E9]",
                         u"abcdefghijklmnopqrstuvwxyz0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  const size_t targets[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 127, 128, 300, 511, 512, 513, 700, 4000};
  const Text tabs[] = {Text(4, kNbsp), u"", u"t", Text(40, u'w')};
  std::mt19937 random(37);
  for (int round = 0; round < 1500; ++round) {
    Text source;
    for (int lines = 1 + static_cast<int>(random() % 4); lines > 0; --lines) {
      Text line;
      const size_t target = targets[random() % std::size(targets)];
      while (line.size() < target) line += pieces[random() % std::size(pieces)];
      if (random() % 2) line.resize(target);
      source += line + (random() % 4 ? u"\r\n" : u"\r\n\r\n");
    }
    if (random() % 2) source += Text(random() % 40, u'x');  // the last line, near the text end
    if (round % 8 == 0) {
      // A long last line that ends with the text.
      const size_t length = source.size() + 600 + random() % 1500;
      while (source.size() < length) source += pieces[random() % std::size(pieces)];
    }
    const Text& tab = tabs[random() % std::size(tabs)];
    const Markup markup{u"<span class=\"keyword\">", u"<c>", u"</span>", u"<hr>", random() % 2 == 0};
    ConversionOptions options;
    options.accurate = true;
    options.vbNet = random() % 2;
    options.lineNumbers = random() % 3 == 0;
    options.codeString = random() % 2 ? u"<s>" : u"";
    options.codeLineNumber = u"<n>";
    const TextView lineBreak = random() % 2 ? TextView(u"<br>") : TextView();
    const std::array<Text, 3> texts = ConvertedThreeWays(source, tab, markup, options, table, lineBreak);
    ASSERT_EQ(texts[1], texts[0]) << automation::ToUtf8(source) << " tab " << automation::ToUtf8(tab);
    ASSERT_EQ(texts[2], texts[0]) << automation::ToUtf8(source) << " tab " << automation::ToUtf8(tab);
  }
}

// A piece of a text converted with the text around it readable (its lines read where they stand,
// as the pieces of a long line are) gives what the piece alone gives, numbered or not: pieces
// that end inside a name with a type character after it, start with a space after a letter, end
// with a CR that its LF follows outside, or lie near the text end. The text is held in storage of
// exactly its length, so that a read past it shows under the address sanitizer.
TEST(AccurateDifferential, PiecesReadWithinTheirTextEqualPiecesAlone) {
  KeyWordTable table;
  for (const char16_t* k : {u"Dim", u"As", u"Long", u"Left$", u"Rem", u"Sub"}) table.Add(k, {});
  table.Add(u"Get", {Variant(u"Property")});
  const Text pieces[] = {u"Dim ", u"As ", u"Long", u"Left$", u"Left", u"$", u"x", u" ", u"  ", u"\t", u": ",
                         u":Rem x", u"' c _", u"\"a: b\"", u"\"", u"&", u"<", u"\u00E9", u"\u00A0", u"\uAC00",
                         u" _", u"[x y]", u"Property Get ", u"\r\n", u"\r", u"10 ",
                         u"abcdefghijklmnopqrstuvwxyz0123456789"};
  std::mt19937 random(41);
  for (int round = 0; round < 2000; ++round) {
    Text built;
    const size_t length = 1 + random() % (round % 10 == 0 ? 3000 : 300);
    while (built.size() < length) built += pieces[random() % std::size(pieces)];
    const auto units = std::make_unique<char16_t[]>(built.size());
    std::copy(built.begin(), built.end(), units.get());
    const TextView text(units.get(), built.size());
    size_t begin = random() % text.size(), end = begin + random() % (text.size() - begin + 1);
    if (round % 4 == 0) end = text.size() - random() % std::min<size_t>(text.size() - begin + 1, 40);
    const TextView piece = text.substr(begin, end - begin);
    const Markup markup{u"<k>", u"<c>", u"</>", u"<hr>", random() % 2 == 0};
    ConversionOptions options;
    options.accurate = true;
    options.vbNet = random() % 2;
    options.codeString = random() % 2 ? u"<s>" : u"";
    options.widestVectors = random() % 2;
    options.lineNumbers = random() % 4 == 0;
    options.codeLineNumber = u"<n>";
    const TextView tab = random() % 2 ? TextView(u"    ") : TextView(u"\t");
    auto converted = [&](TextView within) {
      options.within = within;
      StringBuilder out;
      CodeWriter writer(out, u"");
      ConvertWithOptions(piece, tab, markup, options, table, writer);
      writer.Finish();
      return out.ToString();
    };
    ASSERT_EQ(converted(text), converted(TextView())) << automation::ToUtf8(built) << " from " << begin << " to " << end;
  }
}

// The vector scans of a name and of a string body answer as the unit-by-unit ones.
TEST(AccurateLexer, RunScansEqualTheirPlainTwins) {
  const char16_t units[] = {u'"', u'a', u'Z', u'0', u'_', u'$', u' ', u'@', u'`', u'{', u'/', u':', u'\u00E9',
                            u'\u00A0', u'\u2019', u'\uAC00', u'\u8000', u'[', u'A' - 1, u'z' + 1};
  std::mt19937 random(23);
  for (int round = 0; round < 5000; ++round) {
    Text text(1 + random() % 40, u'x');
    for (char16_t& c : text)
      if (random() % 4 == 0) c = units[random() % std::size(units)];
    const size_t from = random() % text.size();
    bool ascii = true, asciiPlain = true;
    ASSERT_EQ(NameEnd(text.data(), from, text.size(), ascii), NameEndPlain(text.data(), from, text.size(), asciiPlain))
        << automation::ToUtf8(text) << " from " << from;
    ASSERT_EQ(ascii, asciiPlain) << automation::ToUtf8(text);
    // A line that ends inside the text, which may be read on past the line end.
    const size_t n = from + random() % (text.size() - from + 1);
    bool asciiBounded = true, asciiBoundedPlain = true;
    ASSERT_EQ(NameEnd(text.data(), from, n, text.size(), asciiBounded),
              NameEndPlain(text.data(), from, n, asciiBoundedPlain))
        << automation::ToUtf8(text) << " from " << from << " to " << n;
    ASSERT_EQ(asciiBounded, asciiBoundedPlain) << automation::ToUtf8(text) << " to " << n;
    ASSERT_EQ(NextQuote(text.data(), from, n, text.size()), NextQuotePlain(text.data(), from, n))
        << automation::ToUtf8(text) << " from " << from << " to " << n;
    ASSERT_EQ(NextQuote(text.data(), from, n, n), NextQuotePlain(text.data(), from, n))
        << automation::ToUtf8(text) << " from " << from << " to " << n;
  }
}

// Lexing a line that the text goes on after gives the tokens and state of the line alone.
TEST(AccurateLexer, ReadablePastTheLineChangesNoToken) {
  const Text pieces[] = {u"Dim ", u"abcdefghij", u"x1_", u" ", u"\t", u"\"a\"\"b", u"\"", u"'c _", u"Rem x",
                         u"10 ", u".", u"!", u"$", u"rs!f", u"[a b]", u"[", u":", u":=", u" _", u"\u00E9",
                         u"\u00A0", u"\u8000", u"(", u"\r\n", u"_"};
  std::mt19937 random(31);
  for (int round = 0; round < 3000; ++round) {
    Text text;
    for (int k = static_cast<int>(random() % 12); k > 0; --k) text += pieces[random() % std::size(pieces)];
    const size_t n = random() % (text.size() + 1);
    const VbLineLexer lexer(random() % 2 ? VbLineLexer::Dialect::Vb6 : VbLineLexer::Dialect::VbNet);
    const Text line(text, 0, n);  // the line alone, with nothing readable after it
    std::vector<VbToken> tokens[2];
    VbLineLexer::State states[2];
    states[0].lineContinues = states[1].lineContinues = round % 3 == 0;
    lexer.Lex(line.data(), n, states[0], [&](const VbToken& token) { tokens[0].push_back(token); });
    lexer.Lex(text.data(), n, text.size(), states[1], [&](const VbToken& token) { tokens[1].push_back(token); });
    ASSERT_EQ(tokens[1].size(), tokens[0].size()) << automation::ToUtf8(text) << " to " << n;
    for (size_t t = 0; t < tokens[0].size(); ++t) {
      ASSERT_EQ(tokens[1][t].kind, tokens[0][t].kind) << automation::ToUtf8(text) << " to " << n;
      ASSERT_EQ(tokens[1][t].begin, tokens[0][t].begin) << automation::ToUtf8(text) << " to " << n;
      ASSERT_EQ(tokens[1][t].end, tokens[0][t].end) << automation::ToUtf8(text) << " to " << n;
      ASSERT_EQ(tokens[1][t].ascii, tokens[0][t].ascii) << automation::ToUtf8(text) << " to " << n;
    }
    ASSERT_EQ(states[1].commentContinues, states[0].commentContinues) << automation::ToUtf8(text);
    ASSERT_EQ(states[1].lineContinues, states[0].lineContinues) << automation::ToUtf8(text);
  }
}

}  // namespace
}  // namespace vindral
