#include <gtest/gtest.h>

#include "values_test_support.h"

namespace {

using namespace values_test;

TEST(FormatBuiltins, NumbersGroupRoundAndSign) {
  struct Case {
    const char16_t* function;
    std::vector<Variant> args;
    const char16_t* expected;
  } const cases[] = {
      {u"FormatNumber", {D(1234567.891)}, u"1,234,567.89"},
      {u"FormatNumber", {D(2.675), I(2)}, u"2.68"},  // decimal halves round away from zero
      {u"FormatNumber", {D(0.5), I(0)}, u"1"},
      {u"FormatNumber", {D(-1234.5), I(1)}, u"-1,234.5"},
      {u"FormatNumber", {D(-1234.5), I(1), I(-2), I(-1)}, u"(1,234.5)"},
      {u"FormatNumber", {D(1234.5), I(0), I(-2), I(-2), I(0)}, u"1235"},
      {u"FormatNumber", {D(0.25), I(2), I(0)}, u".25"},
      {u"FormatNumber", {S(u"3")}, u"3.00"},
      {u"FormatPercent", {D(0.256)}, u"25.60%"},
      {u"FormatPercent", {D(0.5), I(0)}, u"50%"},
      {u"FormatCurrency", {D(1234.5)}, u"$1,234.50"},
      {u"FormatCurrency", {D(-2), I(0)}, u"-$2"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(S(c.expected), Call(c.function, c.args))) << automation::ToUtf8(c.expected);
  EXPECT_EQ(13, CallError(u"FormatNumber", {S(u"abc")}));
  EXPECT_EQ(94, CallError(u"FormatNumber", {Null()}));
  EXPECT_EQ(5, CallError(u"FormatNumber", {D(1), I(-3)}));
}

TEST(FormatBuiltins, EscapeRoundTrips) {
  const Variant text = S(u"a b&c=\u00e9/\u20ac@*_+-.");
  const Variant escaped = Call(u"Escape", {text});
  EXPECT_TRUE(Same(S(u"a%20b%26c%3D%E9/%u20AC@*_+-."), escaped));
  EXPECT_TRUE(Same(text, Call(u"Unescape", {escaped})));
  EXPECT_TRUE(Same(S(u"%zz%u12"), Call(u"Unescape", {S(u"%zz%u12")})));  // broken escapes stay
  EXPECT_EQ(94, CallError(u"Escape", {Null()}));
}

}  // namespace
