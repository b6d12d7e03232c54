// Documents to bytes: UTF-8, Windows-1252 and ICU's code pages, in pieces, every copy loop alike.
#include "TextEncoder.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <random>
#include <string>

#include "automation/Error.h"
#include "vindral/OutputFile.h"

namespace vindral {
namespace {

using automation::Text;

constexpr AsciiCopy kAllCopies[] = {AsciiCopy::Plain, AsciiCopy::Sse2, AsciiCopy::Avx2, AsciiCopy::Avx512};

std::string Encode(std::string_view codePage, const Text& text, AsciiCopy copy = WidestAsciiCopy()) {
  std::string bytes;
  TextEncoder encoder(codePage, copy);
  encoder.Encode(text, [&](std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    EXPECT_LE(piece.size(), TextEncoder::kPieceSize);
    bytes += piece;
  });
  return bytes;
}

TEST(TextEncoderTest, WritesEachCodePageAsItsUsersReadIt) {
  struct Case {
    const char* codePage;
    Text text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", u"a\u00A0<\r\n", "a\xC2\xA0<\r\n"},
      {"", u"\u20AC\uAC00\U0001F600", "\xE2\x82\xAC\xEA\xB0\x80\xF0\x9F\x98\x80"},
      // A lone half is no character: U+FFFD, whether it ends the text or stands before another unit.
      {"", Text(u"x") + char16_t(0xD83D), "x\xEF\xBF\xBD"},
      {"", Text(1, char16_t(0xDE00)) + u"y" + char16_t(0xD83D) + u"z", "\xEF\xBF\xBDy\xEF\xBF\xBDz"},
      {"UTF-8", u"\u00A0", "\xC2\xA0"},
      {"windows-1252", u"a\u00A0\u20AC\u0081\u00FF", "a\xA0\x80\x81\xFF"},
      {"cp1252", u"\u03A9\U0001F600", "&#937;&#128512;"},
      {"windows-1252", Text(1, char16_t(0xD83D)), "&#65533;"},
      {"windows-1251", u"\u0416\u00E9", "\xC6&#233;"},
      {"windows-1251", Text(1, char16_t(0xDC00)) + u"\U0001F600", "&#65533;&#128512;"},
      {"UTF-16LE", Text(u"A") + char16_t(0xD800), std::string("A\0\xFD\xFF", 4)},
      {"ISO-8859-15", u"\u20AC\u00A4", "\xA4&#164;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.codePage, c.text), c.bytes) << c.codePage << " " << automation::ToUtf8(c.text);
  }
}

TEST(TextEncoderTest, UnknownCodePageIsInvalidProcedureCall) {
  for (const char* name : {"no-such-code-page", "windows-99999"}) {
    try {
      TextEncoder encoder(name);
      ADD_FAILURE() << name;
    } catch (const automation::Error& error) {
      EXPECT_EQ(error.Number(), automation::errors::InvalidProcedureCall);
      EXPECT_NE(error.Description().find(automation::FromUtf8(name)), Text::npos);
    }
  }
}

// Texts that put non-ASCII units at every place of a vector block and across piece ends.
std::vector<Text> MixedTexts() {
  const char16_t kUnits[] = {u'a', u' ', u'\r', 0x7F, 0x80, 0xA0, 0xFF, 0x20AC, 0xAC00, 0xD83D, 0xDE00, 0xFFFF};
  std::mt19937 random(11);
  std::vector<Text> texts;
  for (size_t length = 0; length < 80; ++length) {
    for (int round = 0; round < 4; ++round) {
      Text text(length, u'x');
      for (char16_t& unit : text) {
        if (random() % 8 == 0) unit = kUnits[random() % std::size(kUnits)];
      }
      texts.push_back(std::move(text));
    }
  }
  // Long ASCII runs broken by a few others, several pieces long: the pieces must join exactly.
  Text longText;
  for (int k = 0; k < 40000; ++k) {
    longText += u"Dim value As Integer ' count";
    longText += kUnits[random() % std::size(kUnits)];
  }
  texts.push_back(std::move(longText));
  texts.push_back(Text(3 * TextEncoder::kPieceSize + 5, char16_t(0x20AC)));
  // Indents of no-break spaces and runs of two-byte characters (to U+07FF) among ASCII and wider
  // ones, at every offset from a block start, across piece ends.
  const char16_t kTwoByte[] = {0xA0, 0xA0, 0xE9, 0x7FF, 0x800, u'<', u'a', 0x80, 0xD83D, 0xDE00};
  Text twoByte;
  while (twoByte.size() < 2 * TextEncoder::kPieceSize) {
    twoByte.append(random() % 12, char16_t(0xA0));
    for (size_t k = random() % 20; k > 0; --k) twoByte += kTwoByte[random() % std::size(kTwoByte)];
    twoByte.append(random() % 40, u'x');
  }
  texts.push_back(std::move(twoByte));
  return texts;
}

TEST(TextEncoderTest, VectorCopiesWriteWhatThePlainLoopWrites) {
  for (const char* codePage : {"", "windows-1252"}) {
    for (const Text& text : MixedTexts()) {
      const std::string plain = Encode(codePage, text, AsciiCopy::Plain);
      for (AsciiCopy copy : kAllCopies) {
        ASSERT_EQ(Encode(codePage, text, copy), plain) << codePage << " " << static_cast<int>(copy) << " length "
                                                       << text.size();
      }
    }
  }
}

// A document in parts, put in order or encoded apart and joined, gives the bytes of the whole:
// parts cut at every place, surrogate pairs split between parts, lone halves at part ends, empty
// parts between the halves of a pair, code pages with shift states and a byte-order mark.
TEST(TextEncoderTest, PartsGiveTheBytesOfTheWhole) {
  const Text high(1, char16_t(0xD83D));
  const Text low(1, char16_t(0xDE00));
  std::vector<Text> texts = {Text(u"ab") + high + low + u"c" + high + high + low + low + u"\u00E9" + high,
                             low + u"x\u3042\u3044y" + high, high + low + high + low};
  std::mt19937 random(3);
  for (const Text& text : MixedTexts()) {
    if (text.size() < 200 && random() % 4 == 0) texts.push_back(text);
  }
  for (const char* codePage : {"", "windows-1252", "ISO-2022-JP", "UTF-16", "windows-1251"}) {
    for (const Text& text : texts) {
      const std::string whole = Encode(codePage, text);
      // Cuts after every unit, and at random places with empty parts among them.
      std::vector<std::vector<size_t>> cutSets(1);
      for (size_t at = 0; at <= text.size(); ++at) cutSets[0].push_back(at);
      for (int round = 0; round < 3; ++round) {
        std::vector<size_t> cuts;
        for (size_t at = 0; at <= text.size(); at += random() % 5) cuts.push_back(at);
        cutSets.push_back(std::move(cuts));
      }
      for (const std::vector<size_t>& cuts : cutSets) {
        for (bool apart : {false, true}) {
          TextEncoder encoder(codePage);
          if (apart && !encoder.EncodesApart()) continue;
          std::string bytes;
          const ByteSink sink = [&](std::string_view piece) { bytes += piece; };
          EncodedPiece piece;
          size_t from = 0;
          for (size_t i = 0; i <= cuts.size(); ++i) {
            const size_t to = i < cuts.size() ? cuts[i] : text.size();
            const automation::TextView part = automation::TextView(text).substr(from, to - from);
            if (apart) {
              encoder.EncodeApart(part, piece);
              encoder.Join(piece, sink);
            } else {
              encoder.Put(part, sink);
            }
            from = to;
          }
          encoder.Finish(sink);
          ASSERT_EQ(bytes, whole) << codePage << (apart ? " apart" : " put") << ", length " << text.size();
        }
      }
    }
  }
}

// ICU's own UTF-8 converter as an independent reference, on texts where every half has its pair.
TEST(TextEncoderTest, Utf8MatchesIcuForWellFormedText) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* utf8 = ucnv_open("UTF-8", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (Text text : MixedTexts()) {
    for (size_t i = 0; i < text.size(); ++i) {
      const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
      const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
      } else if (high || low) {
        text[i] = u'?';
      }
    }
    std::string expected(text.size() * 3 + 1, '\0');
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(utf8, expected.data(), static_cast<int32_t>(expected.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    ASSERT_TRUE(U_SUCCESS(status));
    expected.resize(static_cast<size_t>(length));
    ASSERT_EQ(Encode("", text), expected) << "length " << text.size();
  }
  ucnv_close(utf8);
}

TEST(OutputEncodingTest, EncodedIsTheJoinedPieces) {
  const Text text(TextEncoder::kPieceSize, char16_t(0xA0));
  const OutputEncoding ansi("windows-1252");
  EXPECT_EQ(ansi.Encoded(text), std::string(TextEncoder::kPieceSize, '\xA0'));
  std::string joined;
  OutputEncoding().Encode(text, [&](std::string_view piece) { joined += piece; });
  EXPECT_EQ(joined.size(), 2 * text.size());
  EXPECT_EQ(OutputEncoding().Encoded(text), joined);
  EXPECT_EQ(OutputEncoding().Encoded(u""), "");
}

}  // namespace
}  // namespace vindral
