#include "automation/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/Error.h"

namespace automation {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(CodePageTest, DecodesEveryByteToOneCharacterOfWindows1252) {
  const Text text = DecodeAnsi(AllBytes());
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x41], u'A');
  EXPECT_EQ(text[0x80], u'\u20AC');
  EXPECT_EQ(text[0x8A], u'\u0160');
  EXPECT_EQ(text[0x9F], u'\u0178');
  EXPECT_EQ(text[0xA0], u'\u00A0');
  EXPECT_EQ(text[0xE9], u'\u00E9');
  EXPECT_EQ(text[0xFF], u'\u00FF');
  // The bytes 1252 leaves undefined keep their value, as the platform maps them.
  for (int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(text[undefined], undefined);
}

TEST(CodePageTest, EveryByteSurvivesDecodeAndEncode) { EXPECT_EQ(EncodeAnsi(DecodeAnsi(AllBytes())), AllBytes()); }

TEST(CodePageTest, WritesWhatTheCodePageLacksAsCharacterReferences) {
  struct Case {
    Text text;
    std::string bytes;
  };
  const Case cases[] = {
      {u"a\u00A0\u00E9\u20AC", "a\xA0\xE9\x80"},
      {u"\u03A9", "&#937;"},
      {u"\u0080", "&#128;"},  // a C1 control that 1252 puts a different character at
      {u"x\U0001F600y", "x&#128512;y"},
      {Text(1, char16_t(0xD83D)) + u"z", "&#55357;z"},  // a lone surrogate is kept as its unit
      {u"\u0100\u0101", "&#256;&#257;"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeAnsi(c.text), c.bytes) << ToUtf8(c.text);
}

TEST(CodePageTest, DecodesNamedCodePages) {
  EXPECT_EQ(DecodeWith("\xC0\xFF", "windows-1251"), u"\u0410\u044F");
  EXPECT_EQ(DecodeWith("\xC3\xA9\xF0\x9F\x98\x80", "UTF-8"), u"\u00E9\U0001F600");
  EXPECT_EQ(DecodeWith("", "windows-1251"), u"");
  // Bytes invalid in the code page show up as the replacement character instead of vanishing.
  EXPECT_EQ(DecodeWith("a\xFF" "b", "UTF-8"), u"a\uFFFDb");
  // Other names of the ANSI code page decode exactly as DecodeAnsi does.
  EXPECT_EQ(DecodeWith(AllBytes(), "windows-1252"), DecodeAnsi(AllBytes()));
  EXPECT_EQ(DecodeWith(AllBytes(), "cp1252"), DecodeAnsi(AllBytes()));
}

TEST(CodePageTest, UnknownCodePageNameIsInvalidArgument) {
  for (const char* name : {"no-such-code-page", ""}) {
    try {
      DecodeWith("abc", name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const Error& error) {
      EXPECT_EQ(error.Number(), errors::InvalidProcedureCall);
      EXPECT_NE(error.Description().find(FromUtf8(name)), Text::npos);
    }
  }
}

}  // namespace
}  // namespace automation
