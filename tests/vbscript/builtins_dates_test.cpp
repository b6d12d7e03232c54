#include <gtest/gtest.h>

#include <cmath>

#include "values_test_support.h"

namespace {

using namespace values_test;

Variant Day(double oleDate) { return Variant::Date(oleDate); }
Variant At(double day, int hour, int minute = 0, int second = 0) {
  return Variant::Date(day + (hour * 3600 + minute * 60 + second) / 86400.0);
}

constexpr double kJan1st2000 = 36526;  // a Saturday
constexpr double kDec18th2026 = 46374;  // a Friday

struct Case {
  const char16_t* function;
  std::vector<Variant> args;
  Variant expected;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, c.args))) << automation::ToUtf8(c.function) << "(" << Describe(c.args[0]) << ", ...)";
}

TEST(DateBuiltins, SerialsNormaliseTheirParts) {
  Check({
      {u"DateSerial", {I(2026), I(12), I(18)}, Day(kDec18th2026)},
      {u"DateSerial", {I(1899), I(12), I(30)}, Day(0)},
      {u"DateSerial", {I(2000), I(13), I(1)}, Day(36892)},  // month 13 is January next year
      {u"DateSerial", {I(2000), I(3), I(0)}, Day(36585)},   // day 0 is the last of February
      {u"DateSerial", {I(2000), I(1), I(-30)}, Day(36495)},
      {u"DateSerial", {I(99), I(1), I(1)}, Day(36161)},     // two-digit years
      {u"DateSerial", {I(0), I(1), I(1)}, Day(kJan1st2000)},
      {u"TimeSerial", {I(12), I(30), I(0)}, Day(0.5 + 30 / 1440.0)},
      {u"TimeSerial", {I(25), I(0), I(0)}, Day(1 + 1 / 24.0)},
      {u"TimeSerial", {I(0), I(90), I(-60)}, Day(89 / 1440.0)},
      {u"DateValue", {At(kJan1st2000, 18)}, Day(kJan1st2000)},
      {u"TimeValue", {At(kJan1st2000, 18)}, Day(0.75)},
  });
  EXPECT_EQ(5, CallError(u"DateSerial", {I(10000), I(1), I(1)}));
  EXPECT_EQ(94, CallError(u"DateSerial", {Null(), I(1), I(1)}));
}

TEST(DateBuiltins, PartsOfADate) {
  const Variant moment = At(kDec18th2026, 22, 48, 53);
  Check({
      {u"Year", {moment}, I(2026)},
      {u"Month", {moment}, I(12)},
      {u"Day", {moment}, I(18)},
      {u"Hour", {moment}, I(22)},
      {u"Minute", {moment}, I(48)},
      {u"Second", {moment}, I(53)},
      {u"Weekday", {moment}, I(6)},
      {u"Weekday", {moment, L(2)}, I(5)},  // counted from Monday
      {u"Year", {S(u"12/18/2026")}, I(2026)},
      {u"Year", {Null()}, Null()},
      {u"Day", {Day(-1.25)}, I(29)},  // before 30 December 1899 the fraction still counts forward
      {u"Hour", {Day(-1.25)}, I(6)},
  });
  EXPECT_EQ(13, CallError(u"Month", {S(u"never")}));
  EXPECT_EQ(5, CallError(u"Weekday", {moment, L(8)}));
}

TEST(DateBuiltins, DateAddClampsMonthEnds) {
  Check({
      {u"DateAdd", {S(u"m"), I(1), Day(36556)}, Day(36585)},       // 31 Jan 2000 -> 29 Feb
      {u"DateAdd", {S(u"yyyy"), I(1), Day(36585)}, Day(36950)},    // 29 Feb 2000 -> 28 Feb 2001
      {u"DateAdd", {S(u"q"), I(-1), Day(36647)}, Day(36557)},      // 1 May -> 1 Feb
      {u"DateAdd", {S(u"d"), I(-1), Day(kJan1st2000)}, Day(36525)},
      {u"DateAdd", {S(u"WW"), I(2), Day(kJan1st2000)}, Day(36540)},
      {u"DateAdd", {S(u"h"), I(25), Day(kJan1st2000)}, At(36527, 1)},
      {u"DateAdd", {S(u"n"), D(90.9), Day(kJan1st2000)}, At(kJan1st2000, 1, 30)},
      {u"DateAdd", {S(u"s"), I(-1), Day(0)}, Day(-1 - 86399 / 86400.0)},
      {u"DateAdd", {S(u"d"), I(1), Null()}, Null()},
  });
  EXPECT_EQ(5, CallError(u"DateAdd", {S(u"x"), I(1), Day(0)}));
  EXPECT_EQ(5, CallError(u"DateAdd", {S(u"yyyy"), I(9000), Day(kJan1st2000)}));
}

TEST(DateBuiltins, DateDiffCountsBoundaries) {
  Check({
      {u"DateDiff", {S(u"d"), At(kJan1st2000, 23, 59), At(36527, 0, 1)}, L(1)},
      {u"DateDiff", {S(u"d"), Day(36527), Day(kJan1st2000)}, L(-1)},
      {u"DateDiff", {S(u"yyyy"), Day(36525), Day(kJan1st2000)}, L(1)},
      {u"DateDiff", {S(u"m"), Day(36556), Day(36586)}, L(2)},
      {u"DateDiff", {S(u"q"), Day(36525), Day(kJan1st2000)}, L(1)},
      {u"DateDiff", {S(u"h"), At(0, 10, 59), At(0, 11, 0)}, L(1)},
      {u"DateDiff", {S(u"n"), At(0, 10, 0, 59), At(0, 10, 1, 0)}, L(1)},
      {u"DateDiff", {S(u"s"), Day(0), At(1, 0, 0, 1)}, L(86401)},
      {u"DateDiff", {S(u"w"), Day(kJan1st2000), Day(36539)}, L(1)},
      {u"DateDiff", {S(u"ww"), Day(kJan1st2000), Day(36527)}, L(1)},        // Saturday to Sunday
      {u"DateDiff", {S(u"ww"), Day(kJan1st2000), Day(36527), L(2)}, L(0)},  // weeks from Monday
      {u"DateDiff", {S(u"d"), Null(), Day(0)}, Null()},
  });
  EXPECT_EQ(6, CallError(u"DateDiff", {S(u"s"), Day(-657434), Day(2958465)}));
}

TEST(DateBuiltins, DatePartWeeksAndDays) {
  Check({
      {u"DatePart", {S(u"q"), Day(36647)}, I(2)},
      {u"DatePart", {S(u"y"), Day(36891)}, I(366)},
      {u"DatePart", {S(u"ww"), Day(kJan1st2000)}, I(1)},
      {u"DatePart", {S(u"ww"), Day(36527)}, I(2)},  // Sunday 2 January starts week 2
      // ISO-style weeks: 1 January 2000 belongs to the last week of 1999.
      {u"DatePart", {S(u"ww"), Day(kJan1st2000), L(2), L(2)}, I(52)},
      {u"DatePart", {S(u"ww"), Day(36528), L(2), L(2)}, I(1)},
      {u"DatePart", {S(u"ww"), Day(36528), L(1), L(3)}, I(1)},
      {u"DatePart", {S(u"w"), Day(kDec18th2026), L(2)}, I(5)},
      {u"DatePart", {S(u"h"), At(0, 13, 5)}, I(13)},
      {u"DatePart", {S(u"yyyy"), Null()}, Null()},
  });
  EXPECT_EQ(5, CallError(u"DatePart", {S(u"ww"), Day(0), L(1), L(4)}));
}

TEST(DateBuiltins, NamesAndFormats) {
  const Variant moment = At(kDec18th2026, 10, 48, 53);
  Check({
      {u"MonthName", {I(1)}, S(u"January")},
      {u"MonthName", {I(12), B(true)}, S(u"Dec")},
      {u"WeekdayName", {I(1)}, S(u"Sunday")},
      {u"WeekdayName", {I(1), B(true), L(2)}, S(u"Mon")},
      {u"WeekdayName", {I(7), B(false), L(2)}, S(u"Sunday")},
      {u"FormatDateTime", {moment, L(1)}, S(u"Friday, December 18, 2026")},
      {u"FormatDateTime", {moment, L(2)}, S(u"12/18/2026")},
      {u"FormatDateTime", {moment, L(3)}, S(u"10:48:53 AM")},
      {u"FormatDateTime", {moment, L(4)}, S(u"10:48")},
      {u"FormatDateTime", {At(0, 0, 5), L(3)}, S(u"12:05:00 AM")},
      {u"FormatDateTime", {At(0, 23, 5), L(4)}, S(u"23:05")},
      {u"FormatDateTime", {moment}, S(u"12/18/2026 10:48:53 AM")},
  });
  EXPECT_EQ(5, CallError(u"MonthName", {I(13)}));
  EXPECT_EQ(5, CallError(u"WeekdayName", {I(0)}));
  EXPECT_EQ(5, CallError(u"FormatDateTime", {moment, L(5)}));
}

TEST(DateBuiltins, ClockFunctionsHaveTheirShapes) {
  const Variant today = Call(u"Date", {}), now = Call(u"Now", {}), time = Call(u"Time", {});
  ASSERT_EQ(VarType::Date, today.Type());
  EXPECT_EQ(std::floor(today.RawDouble()), today.RawDouble());
  ASSERT_EQ(VarType::Date, time.Type());
  EXPECT_LT(time.RawDouble(), 1.0);
  ASSERT_EQ(VarType::Date, now.Type());
  EXPECT_GT(now.RawDouble(), 36526.0);
  const Variant timer = Call(u"Timer", {});
  ASSERT_EQ(VarType::Single, timer.Type());
  EXPECT_GE(timer.RawSingle(), 0.0f);
  EXPECT_LE(timer.RawSingle(), 86400.0f);
}

}  // namespace
