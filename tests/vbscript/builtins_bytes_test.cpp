#include <gtest/gtest.h>

#include "values_test_support.h"

namespace {

using namespace values_test;

struct Case {
  const char16_t* function;
  std::vector<Variant> args;
  Variant expected;
};

struct ErrorCase {
  const char16_t* function;
  std::vector<Variant> args;
  int32_t error;
};

Variant Byte(uint8_t v) { return Variant(v); }

// "€" (U+20AC) is the bytes AC 20 and an astral character two units: four bytes.
const char16_t* const kEmoji = u"\U0001F600";

TEST(ByteBuiltins, CountTwoBytesPerUnit) {
  const std::vector<Case> cases = {
      {u"LenB", {S(u"abc")}, L(6)},
      {u"LenB", {S(u"é€")}, L(4)},
      {u"LenB", {S(kEmoji)}, L(4)},
      {u"LenB", {I(123)}, L(6)},
      {u"LenB", {Variant()}, L(0)},
      {u"LenB", {Null()}, Null()},
      {u"AscB", {S(u"€uro")}, Byte(0xAC)},
      {u"AscB", {S(u"ÿ")}, Byte(255)},
      {u"AscB", {S(u"A")}, Byte(65)},
      {u"ChrB", {I(65)}, S(u"A")},
      {u"ChrB", {D(254.5)}, S(u"þ")},  // rounds to even
      {u"ChrB", {I(0)}, Variant(automation::Text(1, u'\0'))},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, c.args))) << automation::ToUtf8(c.function) << " case";
}

TEST(ByteBuiltins, CutAtBytePositions) {
  const automation::Text emojiThenX = automation::Text(kEmoji) + u"x";
  const std::vector<Case> cases = {
      {u"LeftB", {S(u"€abc"), I(4)}, S(u"€a")},
      {u"LeftB", {S(u"abc"), I(9)}, S(u"abc")},
      {u"LeftB", {S(u"abc"), I(0)}, S(u"")},
      {u"LeftB", {S(u"ab"), I(3)}, S(u"ab")},
      {u"LeftB", {Null(), I(1)}, Null()},
      {u"RightB", {S(u"ab€"), I(2)}, S(u"€")},
      {u"RightB", {Variant(emojiThenX), I(2)}, S(u"x")},
      {u"RightB", {S(u"abc"), I(9)}, S(u"abc")},
      {u"RightB", {Null(), I(1)}, Null()},
      {u"MidB", {S(u"a€bc"), I(3), I(4)}, S(u"€b")},
      {u"MidB", {Variant(emojiThenX), I(5)}, S(u"x")},
      {u"MidB", {S(u"abc"), I(3)}, S(u"bc")},
      {u"MidB", {S(u"abc"), I(3), I(2)}, S(u"b")},
      // Between units: the bytes 00 62 00 make the units 6200 and 00.
      {u"MidB", {S(u"ab"), I(2), I(3)}, Variant(automation::Text{u'\x6200', u'\0'})},
      {u"MidB", {S(u"abc"), I(7)}, S(u"")},
      {u"MidB", {S(u"abc"), I(2), I(0)}, S(u"")},
      {u"MidB", {Null(), I(1)}, Null()},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, c.args))) << automation::ToUtf8(c.function) << " case";
}

TEST(ByteBuiltins, InStrBGivesBytePositions) {
  const Variant emojiThenX = Variant(automation::Text(kEmoji) + u"x");
  const std::vector<Case> cases = {
      {u"InStrB", {S(u"Ωb€b"), S(u"b")}, L(3)},
      {u"InStrB", {I(4), S(u"Ωb€b"), S(u"b")}, L(7)},
      {u"InStrB", {emojiThenX, S(u"x")}, L(5)},
      {u"InStrB", {S(u"a€b"), S(u"€b")}, L(3)},
      {u"InStrB", {S(u"abc"), S(u"x")}, L(0)},
      {u"InStrB", {S(u"abc"), S(u"")}, L(1)},
      {u"InStrB", {S(u""), S(u"a")}, L(0)},
      {u"InStrB", {I(9), S(u"abc"), S(u"a")}, L(0)},
      {u"InStrB", {I(1), S(u"ABC"), S(u"b"), L(1)}, L(3)},
      {u"InStrB", {I(1), S(u"ABC"), S(u"b"), L(0)}, L(0)},
      {u"InStrB", {S(u"abc"), Null()}, Null()},
      {u"InStrB", {Null(), S(u"a")}, Null()},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, c.args))) << automation::ToUtf8(c.function) << " case";
}

TEST(ByteBuiltins, BadArgumentsRaise) {
  const std::vector<ErrorCase> cases = {
      {u"AscB", {S(u"")}, 5},
      {u"AscB", {Null()}, 94},
      {u"ChrB", {I(256)}, 6},
      {u"ChrB", {I(-1)}, 6},
      {u"ChrB", {Null()}, 94},
      {u"ChrB", {S(u"x")}, 13},
      {u"LeftB", {S(u"abc"), I(-1)}, 5},
      {u"RightB", {S(u"abc"), Null()}, 94},
      {u"MidB", {S(u"abc"), I(0)}, 5},
      {u"MidB", {S(u"abc"), I(1), I(-1)}, 5},
      {u"InStrB", {I(0), S(u"abc"), S(u"a")}, 5},
      {u"InStrB", {I(1), S(u"abc"), S(u"a"), I(2)}, 5},
      {u"LenB", {Variant::Missing()}, 449},
  };
  for (const ErrorCase& c : cases)
    EXPECT_EQ(c.error, CallError(c.function, c.args)) << automation::ToUtf8(c.function) << " error case";
}

}  // namespace
