/*
 * Checks SourceDecoder and the builder functions on top of it by comparing them with slower,
 * simpler decodings of the same bytes. A scalar UTF-8 reader, or automation::DecodeAnsi, gives the
 * expected text, and WithCrLfLineEnds then puts its line ends in the form the decoder writes.
 * Random and hand-placed sources go through one helper that repeats the comparison for the listed
 * byte loops and piece sizes. The last tests go through StringBuilder, where the process-wide
 * thread count is set and must be put back afterwards.
 */
#include "SourceDecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "automation/CodePage.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"

namespace vindral {
namespace {

using automation::Text;

constexpr ByteLoop kAllLoops[] = {ByteLoop::Plain, ByteLoop::Sse2, ByteLoop::Avx2};

// Well-formed UTF-8 decoded one code point at a time, or false.
bool ReferenceUtf8(std::string_view bytes, Text& text, bool& multiByte) {
  text.clear();
  multiByte = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    size_t length = 1;
    char32_t code = b;
    if (b >= 0x80) {
      // 0xC0 and 0xC1 are left out because they could only begin overlong forms, so the range
      // check further down needs no case for two bytes.
      if (b >= 0xC2 && b <= 0xDF) {
        length = 2, code = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, code = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, code = b & 0x07;
      } else {
        return false;
      }
      // Has to come before the loop, which reads up to bytes[i + length - 1]; a sequence cut off
      // by the end of the input is invalid.
      if (i + length > bytes.size()) return false;
      for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        // E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC, the euro sign.
        code = code << 6 | (c & 0x3F);
      }
      // The lead byte alone doesn't rule these out: E0 80 80 gives 0, ED A0 80 gives 0xD800 and F4
      // 90 80 80 gives 0x110000.
      if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
          (code >= 0xD800 && code <= 0xDFFF))
        return false;
      multiByte = true;
    }
    if (code >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten, 0x200,
      // give DE00.
      text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    i += length;
  }
  return true;
}

// Sources made of the pieces that trouble a decoder: line ends of every kind, ASCII runs of every
// length around a vector's width, well-formed sequences of 2 to 4 bytes, broken ones (stray,
// overlong, surrogate, past U+10FFFF, cut short), Windows-1252's 0x80..0x9F and NUL.
std::string RandomSource(std::mt19937& random, size_t pieces, bool wellFormed) {
  static const char* const kLineEnds[] = {"\r", "\n", "\r\n", "\n\r", "\r\r\n", "\n\n"};
  static const char* const kSequences[] = {"\xC3\xA9", "\xC2\x80", "\xDF\xBF", "\xE2\x82\xAC", "\xE0\xA0\x80",
                                           "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
                                           "\xF0\x90\x80\x80"};
  static const char* const kBroken[] = {"\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80",
                                        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xE2\x82", "\xF0\x9F\x98",
                                        "\xC3", "\x9F\x81\x8D"};
  std::string bytes;
  for (size_t k = 0; k < pieces; ++k) {
    switch (random() % 6) {
      case 0:
        bytes += kLineEnds[random() % std::size(kLineEnds)];
        break;
      case 1:
      case 2:
        // Up to 69 letters, so a run can fill two 32-byte vectors and still leave a tail; a run of
        // none is possible too.
        bytes.append(random() % 70, static_cast<char>('a' + random() % 26));
        break;
      case 3:
        bytes += kSequences[random() % std::size(kSequences)];
        break;
      case 4:
        // Without the flag a source may still turn out valid, as when "\xC3" is followed by
        // "\x80", so the caller asks ReferenceUtf8 for the verdict.
        if (wellFormed)
          bytes += "Dim x";
        else
          bytes += kBroken[random() % std::size(kBroken)];
        break;
      default:
        bytes += random() % 4 == 0 ? '\0' : static_cast<char>(0x20 + random() % 95);
    }
  }
  return bytes;
}

// What the decoder writes, in exactly the units it announced (a guard past them stays untouched).
Text Decoded(const SourceDecoder& decoder, ByteForm form) {
  const size_t units = decoder.Units(form);
  // 40 guard units are 80 bytes, more than two 32-byte vectors, so a whole-vector store past the
  // end shows up.
  Text room(units + 40, u'\u2603');
  decoder.DecodeInto(form, room.data());
  EXPECT_EQ(room.substr(units), Text(40, u'\u2603'));
  room.resize(units);
  return room;
}

// With `threads`, a few piece sizes are also shared out among three threads.
void ExpectDecodesAsReference(const std::string& bytes, bool threads = false) {
  Text utf8;
  bool multiByte = false;
  const bool wellFormed = ReferenceUtf8(bytes, utf8, multiByte);
  // Invalid is tested first because multiByte may already be true when a later byte fails, as in
  // C3 A9 FF.
  const Utf8Check check = !wellFormed ? Utf8Check::Invalid : multiByte ? Utf8Check::MultiByte : Utf8Check::Ascii;
  const Text ansi = WithCrLfLineEnds(automation::DecodeAnsi(bytes));
  for (ByteLoop loop : kAllLoops) {
    // Sizes 1 to 3 ask for cuts inside sequences and CR LF pairs; 15 and 33 lie just beside the
    // vector widths.
    for (size_t pieceBytes : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{15}, size_t{33}, size_t{100}}) {
      for (size_t workers : {size_t{1}, size_t{threads && pieceBytes == 15 ? 3u : 1u}}) {
        const SourceDecoder decoder(bytes, {workers, pieceBytes, loop});
        SCOPED_TRACE(testing::Message() << "loop " << int(loop) << ", pieces of " << pieceBytes << ", workers "
                                        << workers << ", " << bytes.size() << " bytes");
        // A failed ASSERT leaves only this helper, so the calling test goes on to its next source.
        ASSERT_EQ(decoder.Utf8(), check);
        ASSERT_EQ(Decoded(decoder, ByteForm::Windows1252), ansi);
        // For broken input the reference text stops at the bad byte, so there is nothing to
        // compare with.
        if (wellFormed) {
          ASSERT_EQ(Decoded(decoder, ByteForm::Utf8), WithCrLfLineEnds(utf8));
        }
      }
    }
  }
}

TEST(SourceDecoderTest, EveryLoopAndPieceSizeDecodesAsTheReference) {
  std::mt19937 random(15);
  for (int round = 0; round < 60; ++round) {
    ExpectDecodesAsReference(RandomSource(random, 1 + random() % 60, round % 2 == 0), true);
  }
}

TEST(SourceDecoderTest, AwkwardPlacesAtVectorAndPieceEdges) {
  // Each mark is placed at every position around 16 and 32 bytes, and at a piece boundary.
  const std::string marks[] = {"\r\n", "\n", "\r", "\r\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "\x93", "\xE2\x82", "\x80\x80"};
  for (const std::string& mark : marks) {
    for (size_t at : {0, 1, 2, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 63, 64, 65}) {
      std::string bytes(at, 'x');
      bytes += mark;
      bytes.append(70, 'y');
      // The second copy ends the input, so a lone CR or a cut sequence is also tried with nothing
      // after it.
      bytes += mark;
      ExpectDecodesAsReference(bytes);
    }
  }
  ExpectDecodesAsReference("");
  ExpectDecodesAsReference(std::string(100, '\n'));
  ExpectDecodesAsReference(std::string(100, '\r'));
}

TEST(SourceDecoderTest, LineEndsOfDecodedText) {
  for (const std::u16string_view text : {u"", u"\n", u"a\nb\r\nc\r", u"\r\n\n\r\r\n", u"\u00E9\n"}) {
    Text out(UnitsWithCrLf(text), u'\0');
    CopyWithCrLf(text, out.data());
    EXPECT_EQ(out, WithCrLfLineEnds(text));
  }
}

// Through the builder, on several threads past the size where that starts, with a sequence, a CR
// LF and a Windows-1252 byte across each piece boundary: the text one thread gives, the capacity
// of one Append.
TEST(SourceDecoderTest, InputAppendedToABuilderOnAnyThreadCount) {
  std::string utf8Bytes, ansiBytes;
  for (size_t piece = 1; piece <= 3; ++piece) {
    const size_t boundary = piece * SourceDecoder::kPieceBytes;
    // Filling up to boundary - 1 puts the first byte of the sequence last in one piece and its
    // other two in the next.
    utf8Bytes.append(boundary - 1 - utf8Bytes.size(), 'a');
    utf8Bytes += "\xE2\x82\xAC";
    // The second piece is nearly all LF, which doubles in length, so later pieces can't be placed
    // by their byte offset.
    ansiBytes.append(boundary - 1 - ansiBytes.size(), piece == 2 ? '\n' : 'b');
    ansiBytes += piece == 1 ? "\r\n" : "\x80\x93";
  }
  for (const std::string& bytes : {utf8Bytes, ansiBytes, "\xEF\xBB\xBF" + utf8Bytes}) {
    SetConversionThreads(1);
    const Text one = InputTextFromBytes(bytes);
    for (size_t threads : {1, 4}) {
      SetConversionThreads(threads);
      StringBuilder builder;
      builder.Append(u"x");
      AppendInputText(builder, bytes);
      StringBuilder appended;
      appended.Append(u"x");
      appended.Append(one);
      // Compared inside EXPECT_TRUE so that a failure doesn't print the whole text.
      EXPECT_TRUE(builder.View() == appended.View()) << threads << " threads";
      EXPECT_EQ(builder.Capacity(), appended.Capacity());
      EXPECT_TRUE(InputTextFromBytes(bytes) == one);
    }
  }
  SetConversionThreads(0);
}

TEST(SourceDecoderTest, AFailedDecodingLeavesTheBuilderAsItWas) {
  StringBuilder builder;
  builder.Append(u"kept");
  EXPECT_THROW(AppendInputText(builder, "x", "no-such-code-page"), automation::Error);
  EXPECT_EQ(builder.ToString(), u"kept");
  // The literal is split because \xFE followed directly by "a" would read as one longer escape;
  // the length is given because of the NULs. The six bytes are a UTF-16 little-endian mark, "a"
  // and LF.
  AppendInputText(builder, std::string_view("\xFF\xFE" "a\0\n\0", 6));
  EXPECT_EQ(builder.ToString(), u"kepta\r\n");
}

}  // namespace
}  // namespace vindral
