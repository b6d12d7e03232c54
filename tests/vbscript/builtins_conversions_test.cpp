#include <gtest/gtest.h>

#include "values_test_support.h"

namespace {

using namespace values_test;

struct Case {
  const char16_t* function;
  Variant arg;
  Variant expected;
};

TEST(ConversionBuiltins, CFunctionsRoundToEvenAndParseText) {
  const Case cases[] = {
      {u"CInt", D(2.5), I(2)},
      {u"CInt", D(3.5), I(4)},
      {u"CInt", D(-2.5), I(-2)},
      {u"CInt", S(u" 12 "), I(12)},
      {u"CInt", B(true), I(-1)},
      {u"CLng", D(2147483647.4), L(2147483647)},
      {u"CLng", Variant(), L(0)},
      {u"CByte", D(254.5), Variant(uint8_t{254})},
      {u"CDbl", S(u"1.5"), D(1.5)},
      {u"CDbl", S(u"&H10"), D(16)},
      {u"CSng", D(1.5), Variant(1.5f)},
      {u"CBool", S(u"False"), B(false)},
      {u"CBool", I(2), B(true)},
      {u"CStr", D(1.5), S(u"1.5")},
      {u"CStr", B(true), S(u"True")},
      {u"CStr", Variant(), S(u"")},
      {u"CDate", S(u"1/2/2000"), Variant::Date(36527)},
      {u"CDate", I(1), Variant::Date(1)},
      {u"CCur", D(1.23456), Variant::Currency(12346)},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, {c.arg}))) << automation::ToUtf8(c.function) << "(" << Describe(c.arg) << ")";
}

TEST(ConversionBuiltins, CFunctionErrors) {
  EXPECT_EQ(6, CallError(u"CInt", {L(32768)}));
  EXPECT_EQ(6, CallError(u"CByte", {I(-1)}));
  EXPECT_EQ(6, CallError(u"CLng", {D(3e9)}));
  EXPECT_EQ(13, CallError(u"CInt", {S(u"abc")}));
  EXPECT_EQ(13, CallError(u"CBool", {S(u"yes")}));
  EXPECT_EQ(13, CallError(u"CDate", {S(u"not a date")}));
  EXPECT_EQ(94, CallError(u"CStr", {Null()}));
  EXPECT_EQ(94, CallError(u"CLng", {Null()}));
}

TEST(ConversionBuiltins, HexAndOctShowTheSubtypeWidth) {
  const Case cases[] = {
      {u"Hex", I(-1), S(u"FFFF")},  // an Integer shows 16 bits
      {u"Hex", L(-1), S(u"FFFFFFFF")},
      {u"Hex", D(-1), S(u"FFFFFFFF")},
      {u"Hex", I(255), S(u"FF")},
      {u"Hex", D(15.5), S(u"10")},
      {u"Hex", S(u"-1"), S(u"FFFFFFFF")},
      {u"Hex", Variant(), S(u"0")},
      {u"Hex", Null(), Null()},
      {u"Oct", I(8), S(u"10")},
      {u"Oct", I(-1), S(u"177777")},
      {u"Oct", L(-1), S(u"37777777777")},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, {c.arg}))) << automation::ToUtf8(c.function) << "(" << Describe(c.arg) << ")";
  EXPECT_EQ(6, CallError(u"Hex", {D(1e10)}));
}

TEST(ConversionBuiltins, FixIntRoundKeepTheSubtype) {
  struct RoundCase {
    const char16_t* function;
    std::vector<Variant> args;
    Variant expected;
  } const cases[] = {
      {u"Fix", {D(-2.5)}, D(-2)},
      {u"Int", {D(-2.5)}, D(-3)},
      {u"Int", {I(5)}, I(5)},
      {u"Int", {Variant(-0.5f)}, Variant(-1.0f)},
      {u"Fix", {S(u"3.7")}, D(3)},
      {u"Int", {Variant::Date(1.75)}, Variant::Date(1)},
      {u"Int", {B(true)}, I(-1)},
      {u"Fix", {Null()}, Null()},
      {u"Round", {D(2.5)}, D(2)},
      {u"Round", {D(3.5)}, D(4)},
      {u"Round", {D(-1.5)}, D(-2)},
      {u"Round", {D(0.125), I(2)}, D(0.12)},
      {u"Round", {D(1.2355), I(3)}, D(1.236)},
      {u"Round", {D(1.23456), I(4)}, D(1.2346)},
      {u"Round", {I(7), I(2)}, I(7)},
      {u"Round", {S(u"2.5")}, D(2)},
      {u"Round", {Null()}, Null()},
  };
  for (const RoundCase& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, c.args))) << automation::ToUtf8(c.function) << "(" << Describe(c.args[0]) << ")";
  EXPECT_EQ(5, CallError(u"Round", {D(1.5), I(-1)}));
}

}  // namespace
