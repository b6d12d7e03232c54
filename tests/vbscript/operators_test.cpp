#include "Operators.h"

#include <gtest/gtest.h>

#include "values_test_support.h"

namespace {

using namespace values_test;
namespace ops = vbscript::ops;
using ops::Comparison;

using Binary = Variant (*)(const Variant&, const Variant&);

struct BinaryCase {
  const char* what;
  Binary op;
  Variant a, b, expected;
};

Variant Byte(uint8_t v) { return Variant(v); }
Variant Single(float v) { return Variant(v); }
Variant Date(double v) { return Variant::Date(v); }

TEST(Operators, ArithmeticSubtypesAndPromotion) {
  const BinaryCase cases[] = {
      {"Integer + Integer", ops::Add, I(1), I(2), I(3)},
      {"Integer overflow promotes to Long", ops::Add, I(32767), I(1), L(32768)},
      {"Long overflow promotes to Double", ops::Add, L(2147483647), L(1), D(2147483648.0)},
      {"Byte + Byte", ops::Add, Byte(1), Byte(2), Byte(3)},
      {"Byte overflow promotes to Integer", ops::Add, Byte(200), Byte(100), I(300)},
      {"Boolean + Boolean is Integer", ops::Add, B(true), B(true), I(-2)},
      {"numeric text + number is Double", ops::Add, S(u"1"), I(2), D(3)},
      {"two strings concatenate", ops::Add, S(u"1"), S(u"2"), S(u"12")},
      {"Empty + Empty is Integer", ops::Add, Variant(), Variant(), I(0)},
      {"Empty + string is the string", ops::Add, Variant(), S(u"x"), S(u"x")},
      {"Null + number is Null", ops::Add, Null(), I(1), Null()},
      {"Null + text is Null", ops::Add, S(u"abc"), Null(), Null()},
      {"Single + Integer stays Single", ops::Add, Single(1.5f), I(1), Single(2.5f)},
      {"Single + Long is Double", ops::Add, Single(1.5f), L(1), D(2.5)},
      {"Date + number is a Date", ops::Add, Date(1.5), I(1), Date(2.5)},
      {"Date - Date is Double", ops::Subtract, Date(10.25), Date(3), D(7.25)},
      {"Date - number is a Date", ops::Subtract, Date(10), I(3), Date(7)},
      {"Integer underflow promotes to Long", ops::Subtract, I(-32768), I(1), L(-32769)},
      {"text - text is Double", ops::Subtract, S(u"5"), S(u"3"), D(2)},
      {"Integer * Integer overflow", ops::Multiply, I(200), I(200), L(40000)},
      {"text * text is Double", ops::Multiply, S(u"3"), S(u"4"), D(12)},
      {"/ is Double", ops::Divide, I(1), I(2), D(0.5)},
      {"/ of whole numbers is Double", ops::Divide, I(6), I(3), D(2)},
      {"\\ rounds 2.5 to even first", ops::IntDivide, D(2.5), I(1), L(2)},
      {"\\ rounds 3.5 to even first", ops::IntDivide, D(3.5), I(1), L(4)},
      {"\\ of Integers", ops::IntDivide, I(7), I(2), I(3)},
      {"\\ truncates toward zero", ops::IntDivide, I(-7), I(2), I(-3)},
      {"\\ of Integer minimum by -1 widens", ops::IntDivide, I(-32768), I(-1), L(32768)},
      {"Mod keeps the dividend's sign", ops::Modulo, I(-7), I(3), I(-1)},
      {"Mod rounds operands", ops::Modulo, D(5.5), I(4), L(2)},
      {"Mod of Bytes", ops::Modulo, Byte(7), Byte(4), Byte(3)},
      {"^ is Double", ops::Power, I(2), I(10), D(1024)},
      {"^ of a negative base with whole exponent", ops::Power, I(-2), I(3), D(-8)},
      {"Empty ^ Empty", ops::Power, Variant(), Variant(), D(1)},
      {"Null ^ number", ops::Power, Null(), I(2), Null()},
  };
  for (const BinaryCase& c : cases) EXPECT_TRUE(Same(c.expected, c.op(c.a, c.b))) << c.what;
}

TEST(Operators, NegateKeepsOrWidensTheSubtype) {
  EXPECT_TRUE(Same(L(32768), ops::Negate(I(-32768))));
  EXPECT_TRUE(Same(D(2147483648.0), ops::Negate(L(INT32_MIN))));
  EXPECT_TRUE(Same(I(1), ops::Negate(B(true))));
  EXPECT_TRUE(Same(I(-5), ops::Negate(Byte(5))));
  EXPECT_TRUE(Same(I(0), ops::Negate(Variant())));
  EXPECT_TRUE(Same(D(-2), ops::Negate(S(u"2"))));
  EXPECT_TRUE(Same(Null(), ops::Negate(Null())));
}

TEST(Operators, ConcatenationConvertsToText) {
  EXPECT_TRUE(Same(S(u"x"), ops::Concat(Null(), S(u"x"))));
  EXPECT_TRUE(Same(S(u"x"), ops::Concat(S(u"x"), Null())));
  EXPECT_TRUE(Same(Null(), ops::Concat(Null(), Null())));
  EXPECT_TRUE(Same(S(u"12"), ops::Concat(I(1), I(2))));
  EXPECT_TRUE(Same(S(u"True1.5"), ops::Concat(B(true), D(1.5))));
  EXPECT_TRUE(Same(S(u""), ops::Concat(Variant(), Variant())));
}

TEST(Operators, ArithmeticErrors) {
  struct ErrorCase {
    const char* what;
    Binary op;
    Variant a, b;
    int32_t error;
  } const cases[] = {
      {"1 / 0", ops::Divide, I(1), I(0), 11},
      {"0 / 0 overflows", ops::Divide, I(0), I(0), 6},
      {"1 \\ 0", ops::IntDivide, I(1), I(0), 11},
      {"1 Mod 0", ops::Modulo, I(1), Variant(), 11},
      {"Long range exceeded before \\", ops::IntDivide, D(2147483648.0), I(1), 6},
      {"Long minimum \\ -1", ops::IntDivide, L(INT32_MIN), I(-1), 6},
      {"text that is no number", ops::Add, S(u"a"), I(1), 13},
      {"text - text", ops::Subtract, S(u"a"), S(u"b"), 13},
      {"Double overflow", ops::Multiply, D(1e300), D(1e300), 6},
      {"fractional power of a negative base", ops::Power, I(-8), D(1.0 / 3), 5},
      {"power beyond Double", ops::Power, I(10), I(400), 6},
      {"Date out of range", ops::Add, Date(2958465), I(1), 6},
      {"array operand", ops::Add, Strings({u"a"}), I(1), 13},
      {"Nothing operand", ops::Add, Variant::Nothing(), I(1), 91},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(c.error, ErrorOf([&] { c.op(c.a, c.b); })) << c.what;
}

TEST(Operators, LogicalOperatorsAreBitwiseWithNullRules) {
  const BinaryCase cases[] = {
      {"True And False", ops::And, B(true), B(false), B(false)},
      {"Null And False", ops::And, Null(), B(false), B(false)},
      {"Null And True", ops::And, Null(), B(true), Null()},
      {"Null And 0", ops::And, I(0), Null(), I(0)},
      {"Null Or True", ops::Or, Null(), B(true), B(true)},
      {"Null Or False", ops::Or, B(false), Null(), Null()},
      {"Null Or a non-zero value", ops::Or, Null(), I(5), I(5)},
      {"Null Xor True", ops::Xor, Null(), B(true), Null()},
      {"True Xor True", ops::Xor, B(true), B(true), B(false)},
      {"12 And 10", ops::And, I(12), I(10), I(8)},
      {"12 Or 3", ops::Or, I(12), I(3), I(15)},
      {"Long And Integer is Long", ops::And, L(65535), I(-1), L(65535)},
      {"Double operands round to Long", ops::And, D(2.5), I(3), L(2)},
      {"Boolean with Integer is Integer", ops::Or, B(true), I(0), I(-1)},
      {"True Eqv False", ops::Eqv, B(true), B(false), B(false)},
      {"5 Eqv 5 sets every bit", ops::Eqv, I(5), I(5), I(-1)},
      {"True Imp False", ops::Imp, B(true), B(false), B(false)},
      {"False Imp Null", ops::Imp, B(false), Null(), B(true)},
      {"True Imp Null", ops::Imp, B(true), Null(), Null()},
      {"Null Imp True", ops::Imp, Null(), B(true), B(true)},
      {"Null Imp False", ops::Imp, Null(), B(false), Null()},
      {"Byte Imp Null keeps the bits the Byte lacks", ops::Imp, Byte(170), Null(), Byte(85)},
      {"Empty And Empty is Long", ops::And, Variant(), Variant(), L(0)},
      {"Integer Or Empty is Long", ops::Or, I(5), Variant(), L(5)},
  };
  for (const BinaryCase& c : cases) EXPECT_TRUE(Same(c.expected, c.op(c.a, c.b))) << c.what;

  EXPECT_TRUE(Same(B(false), ops::Not(B(true))));
  EXPECT_TRUE(Same(I(-1), ops::Not(I(0))));
  EXPECT_TRUE(Same(L(-1), ops::Not(Variant())));
  EXPECT_TRUE(Same(Byte(250), ops::Not(Byte(5))));
  EXPECT_TRUE(Same(L(-65536), ops::Not(L(65535))));
  EXPECT_TRUE(Same(Null(), ops::Not(Null())));
  EXPECT_EQ(13, ErrorOf([] { ops::And(S(u"abc"), B(true)); }));
}

TEST(Operators, ComparisonRules) {
  struct CompareCase {
    const char* what;
    Variant a, b;
    Comparison op;
    Variant expected;
  } const cases[] = {
      {"strings compare as text", S(u"10"), S(u"9"), Comparison::Less, B(true)},
      {"binary comparison sees case", S(u"a"), S(u"B"), Comparison::Less, B(false)},
      {"equal text", S(u"abc"), S(u"ABC"), Comparison::Equal, B(false)},
      {"a number is less than a string", I(10), S(u"9"), Comparison::Less, B(true)},
      {"a string is greater than a number", S(u"1"), D(100), Comparison::Greater, B(true)},
      {"numbers of different subtypes", I(1), D(1.0), Comparison::Equal, B(true)},
      {"Boolean compares as a number", B(true), I(-1), Comparison::Equal, B(true)},
      {"Date compares as a number", Date(2), L(2), Comparison::Equal, B(true)},
      {"Empty is 0 against numbers", Variant(), I(0), Comparison::Equal, B(true)},
      {"Empty is less than 1", Variant(), I(1), Comparison::Less, B(true)},
      {"Empty is \"\" against strings", S(u""), Variant(), Comparison::Equal, B(true)},
      {"Empty against text", Variant(), S(u"a"), Comparison::Less, B(true)},
      {"Empty equals Empty", Variant(), Variant(), Comparison::GreaterEqual, B(true)},
      {"Null makes Null", Null(), I(1), Comparison::Equal, Null()},
      {"Null against Null", Null(), Null(), Comparison::NotEqual, Null()},
      {"<= on equal values", D(2.5), D(2.5), Comparison::LessEqual, B(true)},
      {"<> on different values", I(1), I(2), Comparison::NotEqual, B(true)},
  };
  for (const CompareCase& c : cases) EXPECT_TRUE(Same(c.expected, ops::Compare(c.a, c.b, c.op))) << c.what;
}

TEST(Operators, ComparisonAgainstLiterals) {
  // A literal number converts the string side to a number; a literal string converts the number to text.
  EXPECT_TRUE(Same(B(false), ops::Compare(I(10), S(u"9"), Comparison::Less, true, false)));
  EXPECT_TRUE(Same(B(true), ops::Compare(S(u"1"), I(1), Comparison::Equal, false, true)));
  EXPECT_TRUE(Same(B(true), ops::Compare(I(10), S(u"9"), Comparison::Less, false, true)));
  EXPECT_TRUE(Same(B(true), ops::Compare(S(u"True"), B(true), Comparison::Equal, false, true)));
  EXPECT_TRUE(Same(B(true), ops::Compare(Date(36526), S(u"1/1/2000"), Comparison::Equal, true, false)));
  EXPECT_EQ(13, ErrorOf([] { ops::Compare(S(u"abc"), I(1), Comparison::Equal, false, true); }));
  EXPECT_TRUE(Same(B(true), ops::Compare(I(10), S(u"9"), Comparison::Less, false, false)));
}

TEST(Operators, CompareValuesOrdersForSelectCase) {
  EXPECT_EQ(0, ops::CompareValues(S(u"abc"), S(u"ABC"), true));
  EXPECT_EQ(1, ops::CompareValues(S(u"abc"), S(u"ABC"), false));
  EXPECT_EQ(-1, ops::CompareValues(I(3), S(u"3")));
  EXPECT_EQ(1, ops::CompareValues(D(3.5), L(3)));
  EXPECT_EQ(94, ErrorOf([] { ops::CompareValues(Null(), I(1)); }));
}

TEST(Operators, TruthOfConditions) {
  EXPECT_TRUE(ops::IsTrue(B(true)));
  EXPECT_TRUE(ops::IsTrue(D(0.1)));
  EXPECT_TRUE(ops::IsTrue(S(u"true")));
  EXPECT_TRUE(ops::IsTrue(S(u"-1")));
  EXPECT_FALSE(ops::IsTrue(S(u"0")));
  EXPECT_FALSE(ops::IsTrue(Variant()));
  EXPECT_FALSE(ops::IsTrue(Single(0.0f)));
  EXPECT_EQ(13, ErrorOf([] { ops::IsTrue(S(u"abc")); }));
  EXPECT_EQ(94, ErrorOf([] { ops::IsTrue(Null()); }));
}

}  // namespace
