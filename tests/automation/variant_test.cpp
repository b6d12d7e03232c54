#include <gtest/gtest.h>

#include <cmath>

#include "automation/Error.h"
#include "automation/SafeArray.h"
#include "automation/Variant.h"

using namespace automation;

namespace {

int32_t ErrorOf(auto&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace

TEST(VariantText, NumbersAreWrittenLikeTheRunTime) {
  struct Case {
    double value;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},          {-0.0, u"0"},          {1.5, u"1.5"},        {-2.25, u"-2.25"},
      {0.1 + 0.2, u"0.3"}, {1.0 / 3, u"0.333333333333333"},        {1e20, u"1E+20"},
      {1e15, u"1E+15"},   {123456789012345.0, u"123456789012345"}, {0.0001, u"0.0001"},
      {0.00001, u"1E-05"}, {1.5e-100, u"1.5E-100"}, {123456789012345678.0, u"1.23456789012346E+17"},
  };
  for (const Case& c : cases) EXPECT_EQ(DoubleText(c.value), c.text) << c.value;
  EXPECT_EQ(SingleText(1.1f), u"1.1");
  EXPECT_EQ(CurrencyText(-12345), u"-1.2345");
  EXPECT_EQ(CurrencyText(50000), u"5");
}

TEST(VariantText, ConversionsToText) {
  EXPECT_EQ(Variant().ToText(), u"");
  EXPECT_EQ(Variant(true).ToText(), u"True");
  EXPECT_EQ(Variant(false).ToText(), u"False");
  EXPECT_EQ(Variant(int16_t{-7}).ToText(), u"-7");
  EXPECT_EQ(Variant(int32_t{2147483647}).ToText(), u"2147483647");
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToText(); }), errors::InvalidUseOfNull);
}

TEST(VariantNumbers, ParsesNumericText) {
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {
      {u"42", true, 42},      {u"  -1.5  ", true, -1.5}, {u"1e3", true, 1000}, {u"1,000", true, 1000},
      {u".5", true, 0.5},     {u"&HFF", true, 255},     {u"&HFFFF", true, -1}, {u"&O17", true, 15},
      {u"", false, 0},        {u"abc", false, 0},       {u"1e", false, 0},     {u"12abc", false, 0},
      {u"&H", false, 0},      {u"- 3", true, -3},
  };
  for (const Case& c : cases) {
    double d = 0;
    EXPECT_EQ(ParseNumber(c.text, d), c.ok) << ToUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(d, c.value) << ToUtf8(c.text);
    }
  }
}

TEST(VariantNumbers, IntegerConversionsRoundHalfToEvenAndCheckRange) {
  EXPECT_EQ(Variant(2.5).ToLong(), 2);
  EXPECT_EQ(Variant(3.5).ToLong(), 4);
  EXPECT_EQ(Variant(-2.5).ToLong(), -2);
  EXPECT_EQ(Variant(u"7.5").ToInteger(), 8);
  EXPECT_EQ(Variant(true).ToLong(), -1);
  EXPECT_EQ(ErrorOf([] { Variant(32767.6).ToInteger(); }), errors::Overflow);
  EXPECT_EQ(ErrorOf([] { Variant(2147483648.0).ToLong(); }), errors::Overflow);
  EXPECT_EQ(ErrorOf([] { Variant(u"x").ToLong(); }), errors::TypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(256).ToByte(); }), errors::Overflow);
}

TEST(VariantBooleans, TextAndNumbers) {
  EXPECT_TRUE(Variant(u"true").ToBool());
  EXPECT_FALSE(Variant(u" FALSE ").ToBool());
  EXPECT_TRUE(Variant(u"-1").ToBool());
  EXPECT_FALSE(Variant(u"0").ToBool());
  EXPECT_EQ(ErrorOf([] { Variant(u"yes").ToBool(); }), errors::TypeMismatch);
  EXPECT_EQ(Variant(true).RawInteger(), -1);
}

TEST(VariantDates, TextFormsAndParts) {
  double d = MakeOleDate(2026, 12, 18, 10, 48, 53);
  EXPECT_EQ(DateText(d), u"12/18/2026 10:48:53 AM");
  EXPECT_EQ(DateText(MakeOleDate(2026, 12, 18)), u"12/18/2026");
  EXPECT_EQ(DateText(0), u"12:00:00 AM");
  EXPECT_EQ(DateText(0.75), u"6:00:00 PM");
  EXPECT_EQ(MakeOleDate(1899, 12, 30), 0);
  EXPECT_EQ(MakeOleDate(1900, 1, 1), 2);
  EXPECT_EQ(MakeOleDate(2026, 13, 1), MakeOleDate(2027, 1, 1));
  EXPECT_EQ(MakeOleDate(2026, 3, 0), MakeOleDate(2026, 2, 28));
  DateParts p = SplitOleDate(d);
  EXPECT_EQ(p.year, 2026);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 18);
  EXPECT_EQ(p.weekday, 6);  // a Friday
  EXPECT_EQ(p.second, 53);
  EXPECT_EQ(SplitOleDate(-1.25).day, 29);
  EXPECT_EQ(SplitOleDate(-1.25).hour, 6);
}

TEST(VariantDates, ParsesCommonTexts) {
  struct Case {
    const char16_t* text;
    double expected;
  } cases[] = {
      {u"12/18/2026", MakeOleDate(2026, 12, 18)},
      {u"2026-12-18", MakeOleDate(2026, 12, 18)},
      {u"December 18, 2026", MakeOleDate(2026, 12, 18)},
      {u"18 Dec 2026", MakeOleDate(2026, 12, 18)},
      {u"10:30 PM", 22.5 / 24},
      {u"12/18/2026 10:48:53 AM", MakeOleDate(2026, 12, 18, 10, 48, 53)},
      {u"1/1/99", MakeOleDate(1999, 1, 1)},
      {u"13/2/2021", MakeOleDate(2021, 2, 13)},  // only a day-first reading makes sense
  };
  for (const Case& c : cases) {
    double d = -1;
    ASSERT_TRUE(ParseDate(c.text, d)) << ToUtf8(c.text);
    EXPECT_NEAR(d, c.expected, 1e-9) << ToUtf8(c.text);
  }
  const struct {
    const char16_t* text;
    DateOrder order;
    double expected;
  } ordered[] = {
      {u"2/5/2021", DateOrder::DayMonthYear, MakeOleDate(2021, 5, 2)},
      {u"12/31/2020", DateOrder::DayMonthYear, MakeOleDate(2020, 12, 31)},
      {u"21/2/5", DateOrder::YearMonthDay, MakeOleDate(2021, 2, 5)},
      {u"2021-2-5", DateOrder::DayMonthYear, MakeOleDate(2021, 2, 5)},
  };
  for (const auto& c : ordered) {
    double d = -1;
    ASSERT_TRUE(ParseDate(c.text, d, c.order)) << ToUtf8(c.text);
    EXPECT_NEAR(d, c.expected, 1e-9) << ToUtf8(c.text);
  }
  double d;
  for (const char16_t* bad : {u"2/30/2026", u"hello", u"25:00", u"", u"13/13/2026"})
    EXPECT_FALSE(ParseDate(bad, d)) << ToUtf8(bad);
}

TEST(VariantValues, ArraysAreCopiedByValue) {
  Variant a(SafeArray::FromValues({Variant(1), Variant(2)}));
  Variant b = a;
  b.RawArray()->At(0) = Variant(99);
  EXPECT_EQ(a.RawArray()->At(0).RawLong(), 1);
  EXPECT_EQ(ErrorOf([&] { a.ToText(); }), errors::TypeMismatch);
}
