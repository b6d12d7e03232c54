// The block lexer against its plain twin: the same tokens and state as VbLineLexer for every line
// it takes, with either vector width, and the lines it leaves to the twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "CharacterScanAvx2.h"
#include "VbBlockLexer.h"
#include "VbLineLexer.h"
#include "automation/Text.h"

namespace vindral {
namespace {

using automation::Text;

// The widths the tests run: the baseline, and AVX2 where the processor has it.
std::vector<size_t (*)(const char16_t*, size_t, VbLineMasks&)> Classifiers() {
  std::vector<size_t (*)(const char16_t*, size_t, VbLineMasks&)> made{&ClassifyLine<scan::BaselineScan>};
#if VINDRAL_HAS_AVX2_SCAN
  if (scan::HasAvx2()) made.push_back(&ClassifyLine<scan::Avx2Scan>);
#endif
  return made;
}

struct Lexed {
  std::vector<VbToken> tokens;
  VbLineLexer::State state;
};

void ExpectSame(const Lexed& block, const Lexed& plain, const Text& line) {
  const std::string where = automation::ToUtf8(line);
  ASSERT_EQ(block.tokens.size(), plain.tokens.size()) << where;
  for (size_t t = 0; t < plain.tokens.size(); ++t) {
    EXPECT_EQ(block.tokens[t].kind, plain.tokens[t].kind) << where << " token " << t;
    EXPECT_EQ(block.tokens[t].begin, plain.tokens[t].begin) << where << " token " << t;
    EXPECT_EQ(block.tokens[t].end, plain.tokens[t].end) << where << " token " << t;
    EXPECT_EQ(block.tokens[t].ascii, plain.tokens[t].ascii) << where << " token " << t;
    EXPECT_EQ(block.tokens[t].typeChar, plain.tokens[t].typeChar) << where << " token " << t;
    // A type character ends a name only as its own: a bracketed name ends in "]".
    const VbToken& token = plain.tokens[t];
    const bool endsInTypeChar = token.kind != VbToken::Kind::String && token.kind != VbToken::Kind::Comment &&
                                ClassOf(line[token.end - 1]) == VbClass::TypeChar;
    EXPECT_EQ(token.typeChar, endsInTypeChar) << where << " token " << t;
  }
  EXPECT_EQ(block.state.commentContinues, plain.state.commentContinues) << where;
  EXPECT_EQ(block.state.lineContinues, plain.state.lineContinues) << where;
}

// Lines of VB's lexical edges, of lengths about the block widths (16, 32, 64) and the longest line
// the masks hold, each followed by CR LF and more text.
TEST(BlockLexer, TokensAndStateEqualThePlainLexer) {
  const Text pieces[] = {u"Dim ", u"x", u"Abc_1", u"_", u" _", u" ", u"  ", u"\t", u"\"", u"\"\"", u"\"a'b\"",
                         u"'c", u"' c _", u"Rem", u"REM x", u"rem$", u":", u":=", u"10 ", u"10", u".", u"!", u"$",
                         u"%", u"&", u"#", u"@", u"x$", u"a!b", u"rs!f", u"a!!b", u"! x", u".x", u"1.5", u"[",
                         u"]", u"[a b]", u"[x.y]", u"(", u")", u"=", u"<", u">", u",", u"\n", u"\x01",
                         u"caf\u00E9", u"\u00E9", u"\u00A0", u"\u00A0_", u" _\u3000", u"x\u2000$", u"\u007F", u"\uAC00",
                         u"\u8000", u"\uFEFF", u"\"\u00E9\"", u"'\u00E9",
                         u"abcdefghijklmnopqrstuvwxyz0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZ", Text(16, u' '),
                         Text(31, u'n')};
  const size_t targets[] = {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 511};
  std::mt19937 random(41);
  const auto classifiers = Classifiers();
  for (int round = 0; round < 6000; ++round) {
    Text line;
    const size_t target = targets[random() % std::size(targets)];
    while (line.size() < target) line += pieces[random() % std::size(pieces)];
    if (random() % 2) line.resize(target);
    Text text = line + u"\r\n" + Text(40, u'x');
    const VbLineLexer::Dialect dialect = random() % 2 ? VbLineLexer::Dialect::Vb6 : VbLineLexer::Dialect::VbNet;
    VbLineLexer::State start;
    start.lineContinues = random() % 3 == 0;
    start.commentContinues = random() % 8 == 0;

    Lexed plain{{}, start};
    VbLineLexer(dialect).Lex(text.data(), line.size(), text.size(), plain.state,
                             [&](const VbToken& token) { plain.tokens.push_back(token); });
    for (const auto classify : classifiers) {
      VbLineMasks masks;
      const size_t n = classify(text.data(), text.size(), masks);
      if (line.size() >= VbLineMasks::kUnits) {
        EXPECT_EQ(n, VbLineMasks::kNoLine) << automation::ToUtf8(line);
        continue;
      }
      ASSERT_EQ(n, line.size()) << automation::ToUtf8(line);
      Lexed block{{}, start};
      VbBlockLexer(dialect).Lex(text.data(), n, masks, block.state,
                                [&](const VbToken& token) { block.tokens.push_back(token); });
      ExpectSame(block, plain, line);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Masks that grow take lines of any length: the same tokens and state as the plain lexer, from
// masks made for the line, grown while it is read, and kept from a longer line before.
TEST(BlockLexer, LongLineMasksTakeLinesOfAnyLength) {
  const Text pieces[] = {u"Dim ", u"x", u"Abc_1", u" _", u" ", u"\t", u"\"", u"\"\"", u"\"a'b\"", u"'c", u"Rem",
                         u"REM x", u":", u":=", u"10 ", u".", u"!", u"$", u"x$", u"rs!f", u"[a b]", u"[", u"]", u"(",
                         u"=", u"\n", Text(70, u'n'), Text(64, u' '), u"caf\u00E9", u"\u00A0", u"\u8000", u"\u007F"};
  std::mt19937 random(47);
  VbLongLineMasks kept;
  for (int round = 0; round < 600; ++round) {
    Text line;
    const size_t target = 1 + random() % 3000;
    while (line.size() < target) line += pieces[random() % std::size(pieces)];
    if (random() % 2) line.resize(target);
    const Text text = line + u"\r\n" + Text(40, u'x');
    const VbLineLexer::Dialect dialect = random() % 2 ? VbLineLexer::Dialect::Vb6 : VbLineLexer::Dialect::VbNet;
    VbLineLexer::State start;
    start.lineContinues = random() % 3 == 0;
    Lexed plain{{}, start};
    VbLineLexer(dialect).Lex(text.data(), line.size(), text.size(), plain.state,
                             [&](const VbToken& token) { plain.tokens.push_back(token); });
    VbLongLineMasks fresh;
    for (VbLongLineMasks* masks : {&fresh, &kept}) {
#if VINDRAL_HAS_AVX2_SCAN
      const size_t n = scan::HasAvx2() && round % 2 ? ClassifyLine<scan::Avx2Scan>(text.data(), text.size(), *masks)
                                                    : ClassifyLine<scan::BaselineScan>(text.data(), text.size(), *masks);
#else
      const size_t n = ClassifyLine<scan::BaselineScan>(text.data(), text.size(), *masks);
#endif
      ASSERT_EQ(n, line.size());
      Lexed block{{}, start};
      VbBlockLexer(dialect).Lex(text.data(), n, *masks, block.state,
                                [&](const VbToken& token) { block.tokens.push_back(token); });
      ExpectSame(block, plain, line);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // What they leave to the plain lexer.
  const Text tail = u"\r\n" + Text(40, u'x');
  for (const Text& left : {Text(2000, u'a') + u"\rb" + tail, Text(2000, u'a') + u"\r\n" + Text(20, u'x')}) {
    VbLongLineMasks masks;
    EXPECT_EQ(ClassifyLine<scan::BaselineScan>(left.data(), left.size(), masks), VbLineMasks::kNoLine);
  }
}

// Every unit of a line lands in the masks of its classes, none past the line end: codes below 127
// by the vector scan, the others one at a time.
TEST(BlockLexer, ClassifyLineSortsEveryUnit) {
  std::mt19937 random(43);
  const auto classifiers = Classifiers();
  for (int round = 0; round < 3000; ++round) {
    const char16_t high[] = {0x7F, 0xA0, 0xE9, 0x2000, 0x206F, 0x2070, 0x3000, 0xFEFF, 0x7FFF, 0x8000, 0xD800, 0xFFFF};
    Text line(random() % 300, u' ');
    for (char16_t& c : line) {
      c = random() % 8 ? static_cast<char16_t>(random() % 127) : high[random() % std::size(high)];
      if (c == u'\r') c = u'x';
    }
    const Text text = line + u"\r\n" + Text(40, u'"');  // quotes after the line end count for nothing
    for (const auto classify : classifiers) {
      VbLineMasks masks;
      ASSERT_EQ(classify(text.data(), text.size(), masks), line.size());
      ASSERT_EQ(masks.words, line.size() / 64 + 1);
      ASSERT_EQ(masks.anyWide, std::any_of(line.begin(), line.end(), [](char16_t c) { return c >= 127; }));
      for (size_t i = 0; i < masks.words * 64; ++i) {
        const char16_t c = i < line.size() ? line[i] : u'\r';
        const bool in = i < line.size();
        EXPECT_EQ(masks.Has(masks.name, i), in && IsNameUnit(c)) << i;
        EXPECT_EQ(masks.Has(masks.nonBlank, i), in && ClassOf(c) != VbClass::Blank) << i;
        EXPECT_EQ(masks.Has(masks.quote, i), in && c == u'"') << i;
        EXPECT_EQ(masks.Has(masks.escape, i),
                  in && (c == u'\t' || c == u'&' || c == u'<' || c == u'>' || (c >= 128 && c < 32768)))
            << i;
        const bool nameStart = in && IsNameUnit(c) && !(i > 0 && IsNameUnit(line[i - 1]));
        EXPECT_EQ(masks.Has(masks.events, i), nameStart || (in && (c == u'"' || c == u'\'' || c == u'['))) << i;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The lines left to the plain lexer: a CR that no LF follows, too few readable units after the
// line end, a line too long for the masks. Codes from 127 up are taken.
TEST(BlockLexer, ClassifyLineLeavesTheOthersToThePlainLexer) {
  const Text tail = u"\r\n" + Text(40, u'x');
  struct Case {
    Text text;
    bool taken;
  };
  const Case cases[] = {
      {u"Dim x" + tail, true},
      {u"caf\u00E9" + tail, true},
      {u"x\u007F" + tail, true},
      {u"x\u8000" + tail, true},
      {Text(40, u'a') + u"\u00A0" + tail, true},
      {u"x\r\n\u00E9" + Text(40, u'x'), true},
      {u"a\rb" + tail, false},
      {u"Dim x\r\n" + Text(29, u'x'), false},
      {u"Dim x\r\n" + Text(30, u'x'), true},
      {u"Dim x", false},
      {Text(VbLineMasks::kUnits - 1, u'a') + tail, true},
      {Text(VbLineMasks::kUnits, u'a') + tail, false},
  };
  for (const auto classify : Classifiers()) {
    for (const Case& c : cases) {
      VbLineMasks masks;
      const size_t n = classify(c.text.data(), c.text.size(), masks);
      EXPECT_EQ(n != VbLineMasks::kNoLine, c.taken) << automation::ToUtf8(c.text.substr(0, 60));
      if (c.taken) {
        EXPECT_EQ(n, c.text.find(u'\r'));
      }
    }
  }
}

}  // namespace
}  // namespace vindral
