// Date functions. Dates are OLE dates (days since 30 December 1899, time as the fraction, which
// counts away from zero before that day); arithmetic runs on whole days and seconds of the day.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "FunctionsSupport.h"
#include "automation/TextCase.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
namespace errors = automation::errors;

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kFirstDay = -657434;  // 1 January 100
constexpr int64_t kLastDay = 2958465;   // 31 December 9999

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days from 1 March of year 0 in the proleptic Gregorian calendar, shifted to 30 December 1899.
int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 693899;
}

struct Civil {
  int64_t year;
  int month;
  int day;
};

Civil CivilOf(int64_t dayNumber) {
  const int64_t z = dayNumber + 693899;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

int DaysInMonth(int64_t year, int month) {
  return static_cast<int>(DayNumber(year + (month == 12), month % 12 + 1, 1) - DayNumber(year, month, 1));
}

// A point in time as a day number and the second of that day.
struct Moment {
  int64_t day;
  int64_t second;
};

Moment MomentOf(double oleDate) {
  if (!(oleDate > kFirstDay - 1 && oleDate < kLastDay + 1)) Raise(errors::InvalidProcedureCall);
  // Before day 0 the fraction counts forward from the day's start although the value is negative.
  const double whole = std::trunc(oleDate);
  const double linear = oleDate >= 0 ? oleDate : 2 * whole - oleDate;
  const int64_t total = std::llround(linear * kSecondsPerDay);
  return {FloorDiv(total, kSecondsPerDay), FloorMod(total, kSecondsPerDay)};
}

Variant DateOf(Moment m) {
  if (m.day < kFirstDay || m.day > kLastDay) Raise(errors::InvalidProcedureCall);
  const double fraction = static_cast<double>(m.second) / kSecondsPerDay;
  const double day = static_cast<double>(m.day);
  return Variant::Date(m.day >= 0 ? day + fraction : day - fraction);
}

Moment MomentFromSeconds(int64_t total) { return {FloorDiv(total, kSecondsPerDay), FloorMod(total, kSecondsPerDay)}; }

int64_t TotalSeconds(Moment m) { return m.day * kSecondsPerDay + m.second; }

// A date argument; empty for Null, which most date functions pass through.
// A date argument; a text is read in the locale's date order.
std::optional<Moment> DateArgument(Context& context, Arguments args, size_t i) {
  Variant h;
  const Variant& v = ValueOf(args, i, h);
  if (v.IsNull()) return std::nullopt;
  return MomentOf(LocalDate(context.locale, v));
}

int AbsoluteWeekday(int64_t day) { return static_cast<int>(FloorMod(day + 6, 7)) + 1; }  // 1 = Sunday

int RelativeWeekday(int64_t day, int firstDayOfWeek) {
  return static_cast<int>(FloorMod(AbsoluteWeekday(day) - firstDayOfWeek, 7)) + 1;
}

int FirstDayOfWeekOf(Arguments args, size_t i) {
  const int32_t value = OptionalLong(args, i, 1);
  if (value < 0 || value > 7) Raise(errors::InvalidProcedureCall);
  return value == 0 ? 1 : value;
}

int FirstWeekOfYearOf(Arguments args, size_t i) {
  const int32_t value = OptionalLong(args, i, 1);
  if (value < 0 || value > 3) Raise(errors::InvalidProcedureCall);
  return value == 0 ? 1 : value;
}

Variant Integer(int64_t value) { return Variant(static_cast<int16_t>(value)); }

template <class Part>
Variant DatePiece(Context& context, Arguments args, Part part) {
  std::optional<Moment> m = DateArgument(context, args, 0);
  if (!m) return Variant::Null();
  return Integer(part(*m));
}

Variant Year(Context& context, Arguments args) {
  return DatePiece(context, args, [](Moment m) { return CivilOf(m.day).year; });
}
Variant Month(Context& context, Arguments args) {
  return DatePiece(context, args, [](Moment m) { return CivilOf(m.day).month; });
}
Variant Day(Context& context, Arguments args) {
  return DatePiece(context, args, [](Moment m) { return CivilOf(m.day).day; });
}
Variant Hour(Context& context, Arguments args) {
  return DatePiece(context, args, [](Moment m) { return m.second / 3600; });
}
Variant Minute(Context& context, Arguments args) {
  return DatePiece(context, args, [](Moment m) { return m.second / 60 % 60; });
}
Variant Second(Context& context, Arguments args) {
  return DatePiece(context, args, [](Moment m) { return m.second % 60; });
}

Variant Weekday(Context& context, Arguments args) {
  const int first = FirstDayOfWeekOf(args, 1);
  std::optional<Moment> m = DateArgument(context, args, 0);
  if (!m) return Variant::Null();
  return Integer(RelativeWeekday(m->day, first));
}

std::tm LocalNow(double* secondsToday = nullptr) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  if (secondsToday) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    *secondsToday = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + static_cast<double>(millis) / 1000.0;
  }
  return local;
}

int64_t Today(const std::tm& local) { return DayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday); }
int64_t SecondOfDay(const std::tm& local) { return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec; }

Variant Now(Context&, Arguments) {
  const std::tm local = LocalNow();
  return DateOf({Today(local), SecondOfDay(local)});
}
Variant Date(Context&, Arguments) { return DateOf({Today(LocalNow()), 0}); }
Variant Time(Context&, Arguments) { return DateOf({0, SecondOfDay(LocalNow())}); }
Variant Timer(Context&, Arguments) {
  double seconds = 0;
  LocalNow(&seconds);
  return Variant(static_cast<float>(seconds));
}

int64_t WholeArgument(Arguments args, size_t i) { return LongOf(args, i); }

Variant DateSerial(Context&, Arguments args) {
  int64_t year = WholeArgument(args, 0);
  const int64_t month = WholeArgument(args, 1), day = WholeArgument(args, 2);
  // Two-digit years fall in 1930..2029.
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  const int64_t months = year * 12 + (month - 1);
  const int64_t y = FloorDiv(months, 12);
  if (y < 0 || y > 10000) Raise(errors::InvalidProcedureCall);
  return DateOf({DayNumber(y, FloorMod(months, 12) + 1, 1) + (day - 1), 0});
}

Variant TimeSerial(Context&, Arguments args) {
  const int64_t total = WholeArgument(args, 0) * 3600 + WholeArgument(args, 1) * 60 + WholeArgument(args, 2);
  return DateOf(MomentFromSeconds(total));
}

Variant DateValue(Context& context, Arguments args) {
  // A date or its text only: Null is 94, a number 13.
  Variant holder;
  const Variant& v = ValueOf(args, 0, holder);
  if (v.IsNull()) Raise(errors::InvalidUseOfNull);
  if (v.IsNumeric() && v.Type() != automation::VarType::Date) Raise(errors::TypeMismatch);
  std::optional<Moment> m = DateArgument(context, args, 0);
  if (!m) return Variant::Null();
  return DateOf({m->day, 0});
}

Variant TimeValue(Context& context, Arguments args) {
  std::optional<Moment> m = DateArgument(context, args, 0);
  if (!m) return Variant::Null();
  return DateOf({0, m->second});
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval IntervalOf(Arguments args, size_t i) {
  Variant h;
  Text storage;
  const Variant& v = ValueOf(args, i, h);
  if (v.IsNull()) Raise(errors::InvalidUseOfNull);
  const TextView name = TextOf(v, storage);
  static constexpr struct {
    const char16_t* name;
    Interval interval;
  } kNames[] = {{u"yyyy", Interval::Year}, {u"q", Interval::Quarter},   {u"m", Interval::Month},
                {u"y", Interval::DayOfYear}, {u"d", Interval::Day},     {u"w", Interval::Weekday},
                {u"ww", Interval::Week},     {u"h", Interval::Hour},    {u"n", Interval::Minute},
                {u"s", Interval::Second}};
  for (const auto& entry : kNames)
    if (automation::EqualsNoCase(name, entry.name)) return entry.interval;
  Raise(errors::InvalidProcedureCall);
}

Moment AddMonths(Moment m, int64_t months) {
  const Civil c = CivilOf(m.day);
  const int64_t total = c.year * 12 + (c.month - 1) + months;
  const int64_t year = FloorDiv(total, 12);
  const int month = static_cast<int>(FloorMod(total, 12)) + 1;
  if (year < 100 || year > 9999) Raise(errors::InvalidProcedureCall);
  // The day stays, or becomes the month's last day when the month is shorter.
  const int day = std::min(c.day, DaysInMonth(year, month));
  return {DayNumber(year, month, day), m.second};
}

Variant DateAdd(Context& context, Arguments args) {
  const Interval interval = IntervalOf(args, 0);
  Variant h;
  const Variant& numberArg = ValueOf(args, 1, h);
  const double number = std::trunc(numberArg.ToDouble());
  if (!(std::fabs(number) < 1e10)) Raise(errors::InvalidProcedureCall);
  const int64_t n = static_cast<int64_t>(number);
  std::optional<Moment> m = DateArgument(context, args, 2);
  if (!m) return Variant::Null();
  switch (interval) {
    case Interval::Year: return DateOf(AddMonths(*m, n * 12));
    case Interval::Quarter: return DateOf(AddMonths(*m, n * 3));
    case Interval::Month: return DateOf(AddMonths(*m, n));
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return DateOf({m->day + n, m->second});
    case Interval::Week: return DateOf({m->day + 7 * n, m->second});
    case Interval::Hour: return DateOf(MomentFromSeconds(TotalSeconds(*m) + n * 3600));
    case Interval::Minute: return DateOf(MomentFromSeconds(TotalSeconds(*m) + n * 60));
    case Interval::Second: return DateOf(MomentFromSeconds(TotalSeconds(*m) + n));
  }
  Raise(errors::InvalidProcedureCall);
}

Variant LongCount(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) Raise(errors::Overflow);
  return Variant(static_cast<int32_t>(value));
}

// DateDiff counts the interval boundaries crossed from date1 to date2.
Variant DateDiff(Context& context, Arguments args) {
  const Interval interval = IntervalOf(args, 0);
  const int first = FirstDayOfWeekOf(args, 3);
  FirstWeekOfYearOf(args, 4);
  std::optional<Moment> a = DateArgument(context, args, 1), b = DateArgument(context, args, 2);
  if (!a || !b) return Variant::Null();
  const Civil ca = CivilOf(a->day), cb = CivilOf(b->day);
  switch (interval) {
    case Interval::Year: return LongCount(cb.year - ca.year);
    case Interval::Quarter:
      return LongCount((cb.year * 4 + (cb.month - 1) / 3) - (ca.year * 4 + (ca.month - 1) / 3));
    case Interval::Month: return LongCount((cb.year * 12 + cb.month) - (ca.year * 12 + ca.month));
    case Interval::DayOfYear:
    case Interval::Day: return LongCount(b->day - a->day);
    case Interval::Weekday: return LongCount((b->day - a->day) / 7);
    case Interval::Week: return LongCount(FloorDiv(b->day - first, 7) - FloorDiv(a->day - first, 7));
    case Interval::Hour: return LongCount(FloorDiv(TotalSeconds(*b), 3600) - FloorDiv(TotalSeconds(*a), 3600));
    case Interval::Minute: return LongCount(FloorDiv(TotalSeconds(*b), 60) - FloorDiv(TotalSeconds(*a), 60));
    case Interval::Second: return LongCount(TotalSeconds(*b) - TotalSeconds(*a));
  }
  Raise(errors::InvalidProcedureCall);
}

// The day on which week 1 of `year` starts.
int64_t FirstWeekStart(int64_t year, int firstDayOfWeek, int firstWeekOfYear) {
  const int64_t jan1 = DayNumber(year, 1, 1);
  const int offset = RelativeWeekday(jan1, firstDayOfWeek) - 1;  // days of the week before 1 January
  const int64_t weekOfJan1 = jan1 - offset;
  switch (firstWeekOfYear) {
    case 2: return 7 - offset >= 4 ? weekOfJan1 : weekOfJan1 + 7;  // first week with four days
    case 3: return offset == 0 ? jan1 : weekOfJan1 + 7;             // first full week
    default: return weekOfJan1;                                     // the week of 1 January
  }
}

int64_t WeekOfYear(int64_t day, int firstDayOfWeek, int firstWeekOfYear) {
  const int64_t year = CivilOf(day).year;
  int64_t start = FirstWeekStart(year, firstDayOfWeek, firstWeekOfYear);
  // Days before week 1 belong to the last week of the year before.
  if (day < start) start = FirstWeekStart(year - 1, firstDayOfWeek, firstWeekOfYear);
  return FloorDiv(day - start, 7) + 1;
}

Variant DatePart(Context& context, Arguments args) {
  const Interval interval = IntervalOf(args, 0);
  const int first = FirstDayOfWeekOf(args, 2);
  const int week = FirstWeekOfYearOf(args, 3);
  std::optional<Moment> m = DateArgument(context, args, 1);
  if (!m) return Variant::Null();
  const Civil c = CivilOf(m->day);
  switch (interval) {
    case Interval::Year: return Integer(c.year);
    case Interval::Quarter: return Integer((c.month - 1) / 3 + 1);
    case Interval::Month: return Integer(c.month);
    case Interval::DayOfYear: return Integer(m->day - DayNumber(c.year, 1, 1) + 1);
    case Interval::Day: return Integer(c.day);
    case Interval::Weekday: return Integer(RelativeWeekday(m->day, first));
    case Interval::Week: return Integer(WeekOfYear(m->day, first, week));
    case Interval::Hour: return Integer(m->second / 3600);
    case Interval::Minute: return Integer(m->second / 60 % 60);
    case Interval::Second: return Integer(m->second % 60);
  }
  Raise(errors::InvalidProcedureCall);
}

constexpr const char16_t* kMonthNames[] = {u"January", u"February", u"March",     u"April",
                                           u"May",     u"June",     u"July",      u"August",
                                           u"September", u"October", u"November", u"December"};
constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};

Variant Name(const char16_t* full, bool abbreviate) {
  TextView name(full);
  return Variant(abbreviate ? name.substr(0, 3) : name);
}

bool OptionalBool(Arguments args, size_t i) {
  if (!Given(args, i)) return false;
  Variant h;
  return ValueOf(args, i, h).ToBool();
}

Variant MonthName(Context& context, Arguments args) {
  const int32_t month = LongOf(args, 0);
  if (month < 1 || month > 12) Raise(errors::InvalidProcedureCall);
  const bool abbreviate = OptionalBool(args, 1);
  const LocaleInfo& locale = context.locale;
  if (!locale.months.empty()) return Variant((abbreviate ? locale.shortMonths : locale.months)[month - 1]);
  return Name(kMonthNames[month - 1], abbreviate);
}

Variant WeekdayName(Context& context, Arguments args) {
  const int32_t weekday = LongOf(args, 0);
  const int first = FirstDayOfWeekOf(args, 2);
  if (weekday < 1 || weekday > 7) Raise(errors::InvalidProcedureCall);
  const bool abbreviate = OptionalBool(args, 1);
  const size_t day = static_cast<size_t>((weekday - 1 + first - 1) % 7);
  const LocaleInfo& locale = context.locale;
  if (!locale.weekdays.empty()) return Variant((abbreviate ? locale.shortWeekdays : locale.weekdays)[day]);
  return Name(kDayNames[day], abbreviate);
}

void AppendNumber(Text& out, int64_t value, size_t minDigits) {
  Text digits = automation::DecimalText(value);
  if (digits.size() < minDigits) out.append(minDigits - digits.size(), u'0');
  out.append(digits);
}

Text LongDateText(Moment m) {
  const Civil c = CivilOf(m.day);
  Text out = kDayNames[AbsoluteWeekday(m.day) - 1];
  out.append(u", ").append(kMonthNames[c.month - 1]).append(u" ");
  AppendNumber(out, c.day, 1);
  out.append(u", ");
  AppendNumber(out, c.year, 1);
  return out;
}

Text ShortDateText(Moment m) {
  const Civil c = CivilOf(m.day);
  Text out;
  AppendNumber(out, c.month, 1);
  out += u'/';
  AppendNumber(out, c.day, 1);
  out += u'/';
  AppendNumber(out, c.year, 4);
  return out;
}

Text LongTimeText(Moment m) {
  const int64_t hour = m.second / 3600;
  Text out;
  AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, 1);
  out += u':';
  AppendNumber(out, m.second / 60 % 60, 2);
  out += u':';
  AppendNumber(out, m.second % 60, 2);
  out.append(hour < 12 ? u" AM" : u" PM");
  return out;
}

Text ShortTimeText(Moment m) {
  Text out;
  AppendNumber(out, m.second / 3600, 2);
  out += u':';
  AppendNumber(out, m.second / 60 % 60, 2);
  return out;
}

Variant FormatDateTime(Context&, Arguments args) {
  const int32_t format = OptionalLong(args, 1, 0);
  if (format < 0 || format > 4) Raise(errors::InvalidProcedureCall);
  Variant h;
  const Variant& v = ValueOf(args, 0, h);
  const double date = v.ToDate();
  const Moment m = MomentOf(date);
  switch (format) {
    case 1: return Variant(LongDateText(m));
    case 2: return Variant(ShortDateText(m));
    case 3: return Variant(LongTimeText(m));
    case 4: return Variant(ShortTimeText(m));
    default: return Variant(automation::DateText(date));
  }
}

const FunctionDef kFunctions[] = {
    {u"Now", 0, 0, Now},
    {u"Date", 0, 0, Date},
    {u"Time", 0, 0, Time},
    {u"Timer", 0, 0, Timer},
    {u"Year", 1, 1, Year},
    {u"Month", 1, 1, Month},
    {u"Day", 1, 1, Day},
    {u"Hour", 1, 1, Hour},
    {u"Minute", 1, 1, Minute},
    {u"Second", 1, 1, Second},
    {u"Weekday", 1, 2, Weekday},
    {u"DateSerial", 3, 3, DateSerial},
    {u"TimeSerial", 3, 3, TimeSerial},
    {u"DateValue", 1, 1, DateValue},
    {u"TimeValue", 1, 1, TimeValue},
    {u"DateAdd", 3, 3, DateAdd},
    {u"DateDiff", 3, 5, DateDiff},
    {u"DatePart", 2, 4, DatePart},
    {u"MonthName", 1, 2, MonthName},
    {u"WeekdayName", 1, 3, WeekdayName},
    {u"FormatDateTime", 1, 2, FormatDateTime},
};

}  // namespace

std::span<const FunctionDef> DateFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
