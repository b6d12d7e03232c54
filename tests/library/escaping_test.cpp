#include "TextEscaper.h"

#include <gtest/gtest.h>

#include <random>

#include "UnitBuffer.h"
#include "vindral/Convert.h"
#include "vindral/StringBuilder.h"

namespace vindral {
namespace {

using automation::Text;
using automation::TextView;

const Text kNbsp(1, u'\u00A0');
const Text kDefaultTab(4, u'\u00A0');

Text Escaped(TextView text, TextView tab = kDefaultTab) {
  StringBuilder out;
  EscapeText(text, tab, out);
  return out.ToString();
}

TEST(EscapeText, RewritesOnlyWhatMarkupWouldMisread) {
  struct Case {
    Text source, expected;
  };
  const Case cases[] = {
      {u"", u""},
      {u"a", u"a"},
      {u"a<b", u"a&#60;b"},
      {u"ab<cd", u"ab&#60;cd"},
      {u"a>b&c", u"a&#62;b&#38;c"},
      {u"a   b", u"a " + kNbsp + kNbsp + u"b"},
      {u"a b", u"a b"},
      {u"\u00A0", u"&#160;"},
      {u"&amp;", u"&#38;amp;"},
      {u"'\"\u007F!~", u"'\"\u007F!~"},
      {u"\u0080\u00E9\u20AC\u7FFF", u"&#128;&#233;&#8364;&#32767;"},
      {u"\u8000\uAC00\uFFFF\U0001F600", u"\u8000\uAC00\uFFFF\U0001F600"},
      {u"a\r\nb\rc\nd", u"a\r\nb\rc\nd"},
      {Text(u"\0\x01\x1F", 3), Text(u"\0\x01\x1F", 3)},
      {u"x<<y", u"x&#60;&#60;y"},
      {u"<", u"&#60;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.source), c.expected) << automation::ToUtf8(c.source);
}

TEST(EscapeText, SpaceBecomesNoBreakAfterSpaceOrLineFeedOrAtTheStart) {
  struct Case {
    Text source, expected;
  };
  const Case cases[] = {
      {u" a", kNbsp + u"a"},
      {u"a\r\n b", u"a\r\n" + kNbsp + u"b"},
      {u"a\r\n  b", u"a\r\n" + kNbsp + kNbsp + u"b"},
      {u"a\n b", u"a\n" + kNbsp + u"b"},
      {u"a\r b", u"a\r b"},
      {u"\t b", kDefaultTab + u" b"},
      {u"\u00A0 b", u"&#160; b"},
      {Text(u"\0 b", 3), Text(u"\0 b", 3)},
      {u"x" + Text(100, u' ') + u"y", u"x " + Text(99, u'\u00A0') + u"y"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.source), c.expected) << automation::ToUtf8(c.source);
}

TEST(EscapeText, TabBecomesTheReplacementWhateverItHolds) {
  EXPECT_EQ(Escaped(u"a\tb"), u"a" + kDefaultTab + u"b");
  EXPECT_EQ(Escaped(u"a\tb\t", u""), u"ab");
  EXPECT_EQ(Escaped(u"\t\tx", u"<t>"), u"<t><t>x");  // the replacement itself is not escaped
}

TEST(EscapeText, AppendsAfterWhatTheBuilderHeld) {
  StringBuilder out;
  out.Append(u"[");
  EscapeText(u"a<b", kDefaultTab, out);
  EXPECT_EQ(out.ToString(), u"[a&#60;b");
}

TEST(EscapeText, ConversionObjectUsesItsTabReplacement) {
  auto convert = automation::MakeRef<Convert>();
  StringBuilder out;
  convert->EscapeText(u"\t<", out);
  EXPECT_EQ(out.ToString(), kDefaultTab + u"&#60;");
  convert->SetTabReplacement(u"  ");
  convert->EscapeText(u"\t", out);
  EXPECT_EQ(out.ToString(), kDefaultTab + u"&#60;  ");
}

// The rewriting character by character, straight from its rules.
Text EscapedByDefinition(TextView text, TextView tab) {
  Text out;
  char16_t previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 9)
      out += tab;
    else if (c == 32 && (i == 0 || previous == 32 || previous == 10))
      out += u'\u00A0';
    else if (c == 38 || c == 60 || c == 62 || (c >= 128 && c <= 32767))
      out += u"&#" + automation::DecimalText(c) + u";";
    else
      out += c;
    previous = c;
  }
  return out;
}

TEST(EscapeText, LongTextsMatchTheCharacterRules) {
  std::mt19937 random(7);
  const char16_t alphabet[] = {u'a', u'Z', u' ', u' ', u' ', u'\t', u'\r', u'\n', u'&', u'<', u'>', u'\'',
                               u'\u007F', u'\u0080', u'\u00A0', u'\u7FFF', u'\u8000', u'\uFFFF', u'0', u';'};
  for (int round = 0; round < 3000; ++round) {
    Text text(random() % 120, u'a');
    for (char16_t& c : text)
      if (random() % 3 == 0) c = alphabet[random() % std::size(alphabet)];
    ASSERT_EQ(Escaped(text), EscapedByDefinition(text, kDefaultTab)) << automation::ToUtf8(text);
  }
}

// The conversion escapes line by line, with the widest vectors the processor has or the baseline
// ones: joined again, the lines must be the text escaped whole.
TEST(EscapeLine, LinesJoinedAreTheWholeTextEscaped) {
  std::mt19937 random(9);
  const char16_t alphabet[] = {u'a', u' ', u' ', u' ', u'\t', u'\r', u'\n', u'\r', u'\n', u'&', u'<',
                               u'>', u'\u007F', u'\u0080', u'\u00A0', u'\u7FFF', u'\u8000', u'R'};
  const Text tabs[] = {kDefaultTab, u"", u"0123456789abcdefghij"};
  for (const scan::Vectors vectors : {scan::WidestVectors(), scan::Vectors::Baseline}) {
    for (int round = 0; round < 2000; ++round) {
      Text text(random() % 200, u'a');
      for (char16_t& c : text)
        if (random() % 3 == 0) c = alphabet[random() % std::size(alphabet)];
      const Text& tab = tabs[random() % std::size(tabs)];
      UnitBuffer line;
      Text joined;
      for (size_t start = 0;;) {
        size_t length = 0;
        bool holdsCr = false;
        const size_t end = EscapeLine(text, start, tab, line, length, holdsCr, vectors);
        const Text escaped(line.Data(), length);
        ASSERT_EQ(holdsCr, escaped.find(u'\r') != Text::npos);
        joined += escaped;
        if (end == text.size()) break;
        joined += u"\r\n";
        start = end + 2;
      }
      ASSERT_EQ(joined, EscapedByDefinition(text, tab)) << automation::ToUtf8(text);
    }
  }
}

}  // namespace
}  // namespace vindral
