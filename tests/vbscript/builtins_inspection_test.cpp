#include <gtest/gtest.h>

#include "automation/Object.h"
#include "values_test_support.h"

namespace {

using namespace values_test;
using automation::Arguments;
using automation::DispId;
using automation::Text;
using automation::TextView;

// A host object with or without a default property.
class Widget : public automation::Object {
 public:
  explicit Widget(bool hasDefault) : hasDefault_(hasDefault) {}
  DispId GetIdOfName(TextView) override { return automation::kDispIdUnknown; }
  Variant Invoke(DispId id, uint32_t, Arguments) override {
    if (id != automation::kDispIdValue || !hasDefault_) automation::Raise(automation::errors::ObjectDoesNotSupportMember);
    return Variant(u"42");
  }
  Text TypeName() const override { return u"Widget"; }

 private:
  bool hasDefault_;
};

Variant Object(bool hasDefault) { return Variant(automation::MakeRef<Widget>(hasDefault)); }

TEST(InspectionBuiltins, IsFunctions) {
  struct Case {
    const char16_t* function;
    Variant arg;
    bool expected;
  } const cases[] = {
      {u"IsEmpty", Variant(), true},
      {u"IsEmpty", S(u""), false},
      {u"IsNull", Null(), true},
      {u"IsNull", Variant(), false},
      {u"IsNumeric", S(u" 12.5 "), true},
      {u"IsNumeric", S(u"&HFF"), true},
      {u"IsNumeric", S(u"abc"), false},
      {u"IsNumeric", Variant(), true},
      {u"IsNumeric", B(true), true},
      {u"IsNumeric", Null(), false},
      {u"IsNumeric", Variant::Date(1), false},
      {u"IsNumeric", Object(true), true},  // through the default property
      {u"IsNumeric", Object(false), false},
      {u"IsArray", Strings({}), true},
      {u"IsArray", S(u"a"), false},
      {u"IsObject", Variant::Nothing(), true},
      {u"IsObject", Object(false), true},
      {u"IsObject", I(1), false},
      {u"IsDate", S(u"1/2/2000"), true},
      {u"IsDate", Variant::Date(0), true},
      {u"IsDate", S(u"abc"), false},
      {u"IsDate", I(5), false},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Same(B(c.expected), Call(c.function, {c.arg}))) << automation::ToUtf8(c.function) << "(" << Describe(c.arg) << ")";
}

TEST(InspectionBuiltins, TypeNameAndVarType) {
  struct Case {
    Variant value;
    const char16_t* typeName;
    int16_t varType;
  } const cases[] = {
      {Variant(), u"Empty", 0},
      {Null(), u"Null", 1},
      {I(1), u"Integer", 2},
      {L(1), u"Long", 3},
      {Variant(1.5f), u"Single", 4},
      {D(1.5), u"Double", 5},
      {Variant::Currency(1), u"Currency", 6},
      {Variant::Date(1), u"Date", 7},
      {S(u"x"), u"String", 8},
      {B(true), u"Boolean", 11},
      {Variant(uint8_t{1}), u"Byte", 17},
      {Strings({u"a"}), u"Variant()", 8204},
      {Variant::Nothing(), u"Nothing", 9},
      {Object(false), u"Widget", 9},
      {Object(true), u"Widget", 8},  // VarType looks through the default property
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Same(S(c.typeName), Call(u"TypeName", {c.value}))) << Describe(c.value);
    EXPECT_TRUE(Same(I(c.varType), Call(u"VarType", {c.value}))) << Describe(c.value);
  }
}

TEST(InspectionBuiltins, ArrayAndBounds) {
  const Variant array = Call(u"Array", {I(1), S(u"b"), Null()});
  EXPECT_EQ("Array(Integer 1, String \"b\", Null)", Describe(array));
  EXPECT_TRUE(Same(L(0), Call(u"LBound", {array})));
  EXPECT_TRUE(Same(L(2), Call(u"UBound", {array})));
  EXPECT_TRUE(Same(L(2), Call(u"UBound", {array, I(1)})));
  EXPECT_TRUE(Same(L(-1), Call(u"UBound", {Call(u"Array", {})})));

  auto grid = std::make_shared<automation::SafeArray>(
      std::vector<automation::SafeArray::Bound>{{1, 3}, {-2, 5}});
  const Variant matrix(grid);
  EXPECT_TRUE(Same(L(-2), Call(u"LBound", {matrix, I(2)})));
  EXPECT_TRUE(Same(L(2), Call(u"UBound", {matrix, I(2)})));

  EXPECT_EQ(9, CallError(u"UBound", {array, I(2)}));
  EXPECT_EQ(9, CallError(u"LBound", {array, I(0)}));
  EXPECT_EQ(13, CallError(u"UBound", {S(u"abc")}));
  EXPECT_EQ(13, CallError(u"LBound", {Null()}));
}

TEST(InspectionBuiltins, LocaleStartsEnglishAndChanges) {
  vbscript::builtins::Context context;
  EXPECT_TRUE(Same(L(1033), Call(context, u"GetLocale", {})));
  EXPECT_TRUE(Same(L(1033), Call(context, u"SetLocale", {L(1031)})));
  EXPECT_TRUE(Same(L(1031), Call(context, u"GetLocale", {})));
  EXPECT_TRUE(Same(S(u"VBScript"), Call(u"ScriptEngine", {})));
}

}  // namespace
