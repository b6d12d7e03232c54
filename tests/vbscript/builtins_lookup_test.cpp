#include <gtest/gtest.h>

#include "automation/TextCase.h"
#include "values_test_support.h"

namespace {

using namespace values_test;
using vbscript::builtins::FindConstant;
using vbscript::builtins::FindFunction;

TEST(BuiltinLookup, EveryLanguageFunctionIsThereWhateverTheCase) {
  const char16_t* names[] = {
      u"Len", u"Left", u"Right", u"Mid", u"InStr", u"InStrRev", u"Replace", u"Split", u"Join", u"Trim",
      u"LTrim", u"RTrim", u"UCase", u"LCase", u"Space", u"String", u"StrComp", u"StrReverse", u"Asc",
      u"AscW", u"Chr", u"ChrW", u"Filter", u"CStr", u"CInt", u"CLng", u"CDbl", u"CSng", u"CBool", u"CByte",
      u"CDate", u"Hex", u"Oct", u"Fix", u"Int", u"Round", u"Abs", u"Sgn", u"Sqr", u"Exp", u"Log", u"Sin",
      u"Cos", u"Tan", u"Atn", u"Rnd", u"Randomize", u"IsEmpty", u"IsNull", u"IsNumeric", u"IsArray",
      u"IsObject", u"IsDate", u"TypeName", u"VarType", u"LBound", u"UBound", u"Array", u"Now", u"Date",
      u"Time", u"Timer", u"Year", u"Month", u"Day", u"Hour", u"Minute", u"Second", u"Weekday",
      u"DateSerial", u"TimeSerial", u"DateAdd", u"DateDiff", u"DatePart", u"MonthName", u"WeekdayName",
      u"FormatDateTime"};
  for (const char16_t* name : names) {
    const auto* def = FindFunction(name);
    ASSERT_NE(nullptr, def) << automation::ToUtf8(name);
    EXPECT_EQ(def, FindFunction(automation::ToUpper(name))) << automation::ToUtf8(name);
    EXPECT_EQ(def, FindFunction(automation::ToLower(name))) << automation::ToUtf8(name);
  }
  EXPECT_EQ(nullptr, FindFunction(u"NoSuchFunction"));
  EXPECT_EQ(nullptr, FindFunction(u"Le"));
  EXPECT_EQ(nullptr, FindFunction(u""));
}

TEST(BuiltinLookup, ArgumentCountsAllowTheOptionalForms) {
  struct Arity {
    const char16_t* name;
    int min, max;
  } const arities[] = {{u"InStr", 2, 4}, {u"Mid", 2, 3}, {u"Replace", 3, 6}, {u"Split", 1, 4},
                       {u"Rnd", 0, 1}, {u"Array", 0, -1}, {u"DateDiff", 3, 5}, {u"Now", 0, 0}};
  for (const Arity& a : arities) {
    const auto* def = FindFunction(a.name);
    ASSERT_NE(nullptr, def);
    EXPECT_EQ(a.min, def->minArgs) << automation::ToUtf8(a.name);
    EXPECT_EQ(a.max, def->maxArgs) << automation::ToUtf8(a.name);
  }
}

TEST(BuiltinLookup, Constants) {
  struct Case {
    const char16_t* name;
    Variant value;
  } const cases[] = {
      {u"vbCrLf", S(u"\r\n")},        {u"VBNEWLINE", S(u"\r\n")},     {u"vbTab", S(u"\t")},
      {u"vbNullChar", Variant(automation::Text(1, u'\0'))},            {u"vbNullString", S(u"")},
      {u"vbTextCompare", I(1)},       {u"vbSaturday", I(7)},          {u"vbFirstFourDays", I(2)},
      {u"vbShortTime", I(4)},         {u"vbTrue", I(-1)},             {u"vbUseDefault", I(-2)},
      {u"vbRed", L(0xFF)},            {u"vbBlue", L(0xFF0000)},       {u"vbWhite", L(0xFFFFFF)},
      {u"vbArray", I(8192)},          {u"vbByte", I(17)},             {u"vbYesNo", I(4)},
      {u"vbExclamation", I(48)},      {u"vbDefaultButton4", I(768)},  {u"vbSystemModal", I(4096)},
      {u"vbNo", I(7)},                {u"vbObjectError", L(-2147221504)},
  };
  for (const Case& c : cases) {
    const auto* def = FindConstant(c.name);
    ASSERT_NE(nullptr, def) << automation::ToUtf8(c.name);
    EXPECT_TRUE(Same(c.value, def->value)) << automation::ToUtf8(c.name);
  }
  EXPECT_EQ(nullptr, FindConstant(u"vbNothing"));
}

}  // namespace
