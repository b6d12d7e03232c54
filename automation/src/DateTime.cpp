// OLE dates (days since 1899-12-30, the fraction the time of day) and their English text forms.
#include <cmath>
#include <utility>

#include "automation/TextCase.h"
#include "automation/Variant.h"

namespace automation {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t kOleEpochFromUnix = -25569;  // 1899-12-30 in days from 1970-01-01

const char16_t* const kMonthNames[] = {u"january", u"february", u"march",     u"april",   u"may",      u"june",
                                       u"july",    u"august",   u"september", u"october", u"november", u"december"};

void AppendNumber(Text& out, int value, int width) {
  Text digits = DecimalText(value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), u'0');
  out += digits;
}

}  // namespace

double MakeOleDate(int year, int month, int day, int hour, int minute, double second) {
  // Months and days beyond their range roll over, as DateSerial does.
  int64_t y = year, m = month - 1;
  y += m >= 0 ? m / 12 : -((11 - m) / 12);
  m = ((m % 12) + 12) % 12;
  int64_t days = DaysFromCivil(y, m + 1, 1) + (day - 1) - kOleEpochFromUnix;
  double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  double whole = static_cast<double>(days) + std::floor(time);
  double fraction = time - std::floor(time);
  return whole < 0 ? whole - fraction : whole + fraction;
}

DateParts SplitOleDate(double oleDate) {
  double whole = std::trunc(oleDate);
  double fraction = std::fabs(oleDate - whole);
  int64_t seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
  int64_t days = static_cast<int64_t>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += oleDate < 0 ? -1 : 1;
  }
  DateParts p{};
  CivilFromDays(days + kOleEpochFromUnix, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  p.weekday = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
  return p;
}

Text DateText(double oleDate) {
  DateParts p = SplitOleDate(oleDate);
  const bool hasDate = std::trunc(oleDate) != 0;
  const bool hasTime = p.hour || p.minute || p.second;
  Text out;
  if (hasDate) {
    AppendNumber(out, p.month, 1);
    out += u'/';
    AppendNumber(out, p.day, 1);
    out += u'/';
    AppendNumber(out, p.year, 4);
  }
  if (hasTime || !hasDate) {
    if (hasDate) out += u' ';
    int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    AppendNumber(out, h12, 1);
    out += u':';
    AppendNumber(out, p.minute, 2);
    out += u':';
    AppendNumber(out, p.second, 2);
    out += p.hour < 12 ? u" AM" : u" PM";
  }
  return out;
}

namespace {

// A small scanner for date texts: numbers, month names, separators, AM/PM.
struct DateScanner {
  TextView s;
  size_t i = 0;

  void SkipBlanks() {
    while (i < s.size() && (s[i] == u' ' || s[i] == u',' || s[i] == u'\t')) ++i;
  }
  bool Number(int& value, int& digits) {
    size_t start = i;
    int64_t v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && i - start < 9) v = v * 10 + (s[i++] - u'0');
    digits = static_cast<int>(i - start);
    value = static_cast<int>(v);
    return digits > 0;
  }
  bool Word(Text& word) {
    size_t start = i;
    while (i < s.size() && ((s[i] | 32) >= u'a' && (s[i] | 32) <= u'z')) ++i;
    word = ToLower(s.substr(start, i - start));
    return i > start;
  }
};

int MonthFromName(const Text& word) {
  if (word.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    TextView name = kMonthNames[m];
    if (word.size() <= name.size() && name.substr(0, word.size()) == word) return m + 1;
  }
  return 0;
}

bool ValidDate(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1 || y < 100 || y > 9999) return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > kDays[m - 1]) return false;
  if (m == 2 && d == 29) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return true;
}

int ExpandYear(int year, int digits) {
  if (digits <= 2) return year < 30 ? 2000 + year : 1900 + year;
  return year;
}

}  // namespace

bool ParseDate(TextView text, double& oleDate, DateOrder order) {
  DateScanner sc{text};
  int numbers[3];
  int numberDigits[3];
  int count = 0, month = 0;
  bool haveDate = false, haveTime = false;
  int hour = 0, minute = 0, second = 0;
  int dateOrder = 0;  // how the numbers were written: 1 = y-m-d
  sc.SkipBlanks();
  while (sc.i < text.size()) {
    char16_t c = text[sc.i];
    if (c >= u'0' && c <= u'9') {
      int v, digits;
      sc.Number(v, digits);
      if (sc.i < text.size() && text[sc.i] == u':') {
        if (haveTime) return false;
        hour = v;
        ++sc.i;
        int d;
        if (!sc.Number(minute, d)) return false;
        if (sc.i < text.size() && text[sc.i] == u':') {
          ++sc.i;
          if (!sc.Number(second, d)) return false;
        }
        haveTime = true;
        sc.SkipBlanks();
        Text word;
        size_t save = sc.i;
        if (sc.Word(word)) {
          if (word == u"am" || word == u"a") {
            if (hour > 12) return false;
            if (hour == 12) hour = 0;
          } else if (word == u"pm" || word == u"p") {
            if (hour > 12) return false;
            if (hour < 12) hour += 12;
          } else {
            sc.i = save;
          }
        }
        if (hour > 23 || minute > 59 || second > 59) return false;
      } else {
        if (count == 3) return false;
        if (count == 0 && digits == 4) dateOrder = 1;
        numberDigits[count] = digits;
        numbers[count++] = v;
        if (sc.i < text.size() && (text[sc.i] == u'/' || text[sc.i] == u'-' || text[sc.i] == u'.')) ++sc.i;
      }
    } else if ((c | 32) >= u'a' && (c | 32) <= u'z') {
      Text word;
      sc.Word(word);
      int m = MonthFromName(word);
      if (!m || month) return false;
      month = m;
      if (sc.i < text.size() && (text[sc.i] == u'-' || text[sc.i] == u'.')) ++sc.i;
    } else {
      return false;
    }
    sc.SkipBlanks();
  }
  int year = 0, day = 0;
  if (month) {
    // "December 18, 2026", "18 December 2026", "Dec 2026"
    if (count == 2) {
      day = numbers[0];
      year = ExpandYear(numbers[1], numberDigits[1]);
      if (numberDigits[0] == 4) {
        year = numbers[0];
        day = numbers[1];
      }
    } else if (count == 1) {
      day = 1;
      year = ExpandYear(numbers[0], numberDigits[0]);
    } else {
      return false;
    }
    haveDate = true;
  } else if (count == 3) {
    if (dateOrder == 1 || order == DateOrder::YearMonthDay) {
      year = dateOrder == 1 ? numbers[0] : ExpandYear(numbers[0], numberDigits[0]), month = numbers[1], day = numbers[2];
    } else if (order == DateOrder::DayMonthYear) {
      day = numbers[0], month = numbers[1], year = ExpandYear(numbers[2], numberDigits[2]);
    } else {
      month = numbers[0], day = numbers[1], year = ExpandYear(numbers[2], numberDigits[2]);
    }
    // A day and month that only make sense the other way round are read that way: 13/2/2021.
    if (dateOrder != 1 && order != DateOrder::YearMonthDay && !ValidDate(year, month, day) && ValidDate(year, day, month))
      std::swap(month, day);
    haveDate = true;
  } else if (count == 2) {
    // "12/18": the current year is not known here; month/day of year 1899 makes no sense, so refuse.
    return false;
  } else if (count != 0) {
    return false;
  }
  if (!haveDate && !haveTime) return false;
  double result = 0;
  if (haveDate) {
    if (!ValidDate(year, month, day)) return false;
    result = MakeOleDate(year, month, day);
  }
  double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  oleDate = result < 0 ? result - time : result + time;
  return true;
}

}  // namespace automation
