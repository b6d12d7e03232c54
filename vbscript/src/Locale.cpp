#include "Locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "automation/Error.h"

namespace vbscript {
namespace {

using automation::DateOrder;
using automation::Text;
using automation::TextView;
using automation::Variant;
using automation::VarType;

icu::UnicodeString PatternOf(icu::DateFormat* format) {
  icu::UnicodeString pattern;
  if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format)) simple->toPattern(pattern);
  return pattern;
}

// Order, separator and padding of the locale's short date, and its time's clock.
void ReadDatePattern(const icu::Locale& locale, LocaleInfo& out) {
  std::unique_ptr<icu::DateFormat> date(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
  const icu::UnicodeString datePattern = PatternOf(date.get());
  const int32_t d = datePattern.indexOf(u'd'), m = datePattern.indexOf(u'M'), y = datePattern.indexOf(u'y');
  if (d >= 0 && m >= 0 && y >= 0) {
    out.dateOrder = y < m && y < d ? DateOrder::YearMonthDay : d < m ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
    out.padDay = datePattern.indexOf(u"dd") >= 0;
    out.padMonth = datePattern.indexOf(u"MM") >= 0;
    const int32_t first = std::min({d, m, y});
    for (int32_t i = first; i < datePattern.length(); ++i) {
      const char16_t c = datePattern[i];
      if (c != u'd' && c != u'M' && c != u'y' && c != u'\'') {
        out.dateSeparator = c;
        break;
      }
    }
  }
  const icu::UnicodeString timePattern = PatternOf(time.get());
  out.hours24 = timePattern.indexOf(u'H') >= 0;
  out.padHour = timePattern.indexOf(u"HH") >= 0;
}

// Where the currency symbol goes, and the blank between it and the number.
void ReadCurrencyPattern(const icu::Locale& locale, const icu::DecimalFormatSymbols& symbols, LocaleInfo& out) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(locale, status));
  auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
  if (U_FAILURE(status) || !decimal) return;
  icu::UnicodeString pattern;
  decimal->toPattern(pattern);
  if (int32_t negative = pattern.indexOf(u';'); negative >= 0) pattern.truncate(negative);
  const int32_t sign = pattern.indexOf(u'\u00A4');
  const int32_t digit = std::max(pattern.indexOf(u'#'), pattern.indexOf(u'0'));
  if (sign < 0 || digit < 0) return;
  Text symbol;
  const icu::UnicodeString s = symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol);
  symbol.assign(s.getBuffer(), static_cast<size_t>(s.length()));
  auto blank = [](char16_t c) { return c == u' ' || c == 0xA0 || c == 0x202F; };
  out.currencyPrefix.clear();
  out.currencySuffix.clear();
  if (sign < digit) {
    out.currencyPrefix = symbol;
    if (sign + 1 < pattern.length() && blank(pattern[sign + 1])) out.currencyPrefix += pattern[sign + 1];
  } else {
    if (sign > 0 && blank(pattern[sign - 1])) out.currencySuffix += pattern[sign - 1];
    out.currencySuffix += symbol;
  }
}

std::vector<Text> Names(const icu::UnicodeString* names, int32_t count, int32_t first) {
  std::vector<Text> out;
  for (int32_t i = first; i < count; ++i) out.emplace_back(names[i].getBuffer(), static_cast<size_t>(names[i].length()));
  return out;
}

void ReadNames(const icu::Locale& locale, LocaleInfo& out) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return;
  using S = icu::DateFormatSymbols;
  int32_t count = 0;
  const icu::UnicodeString* names = symbols.getMonths(count, S::FORMAT, S::WIDE);
  out.months = Names(names, count, 0);
  names = symbols.getMonths(count, S::FORMAT, S::ABBREVIATED);
  out.shortMonths = Names(names, count, 0);
  names = symbols.getWeekdays(count, S::FORMAT, S::WIDE);  // index 0 is unused
  out.weekdays = Names(names, count, 1);
  names = symbols.getWeekdays(count, S::FORMAT, S::ABBREVIATED);
  out.shortWeekdays = Names(names, count, 1);
  if (out.months.size() != 12 || out.shortMonths.size() != 12 || out.weekdays.size() != 7 ||
      out.shortWeekdays.size() != 7) {
    out.months.clear(), out.shortMonths.clear(), out.weekdays.clear(), out.shortWeekdays.clear();
  }
}

bool FromIcuName(const char* name, int32_t id, LocaleInfo& out) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(name);
  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return false;
  LocaleInfo info;
  info.id = id;
  const icu::UnicodeString decimal = symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
  const icu::UnicodeString group = symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
  if (decimal.length() == 1) info.decimal = decimal[0];
  if (group.length() == 1) info.group = group[0];
  ReadDatePattern(locale, info);
  ReadCurrencyPattern(locale, symbols, info);
  if (id != 1033) ReadNames(locale, info);
  out = info;
  return true;
}

void AppendPadded(Text& out, int value, bool pad) {
  if (pad && value < 10) out += u'0';
  out += automation::DecimalText(value);
}

}  // namespace

bool LocaleById(int32_t id, LocaleInfo& out) {
  if (id == 0) id = 1033;  // the system's locale: scripts here start in English
  if (id < 0) return false;
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLocaleForLCID(static_cast<uint32_t>(id), name, sizeof name, &status);
  if (U_FAILURE(status) || name[0] == 0) return false;
  return FromIcuName(name, id, out);
}

bool LocaleByName(TextView name, LocaleInfo& out) {
  if (name.empty()) return LocaleById(0, out);
  std::string tag;
  for (char16_t c : name) {
    if (c > 0x7F) return false;
    tag += c == u'_' ? '-' : static_cast<char>(c);
  }
  char canonical[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t parsed = 0;
  uloc_forLanguageTag(tag.c_str(), canonical, sizeof canonical, &parsed, &status);
  if (U_FAILURE(status) || parsed != static_cast<int32_t>(tag.size())) return false;
  const uint32_t id = uloc_getLCID(canonical);
  if (id == 0) return false;
  return FromIcuName(canonical, static_cast<int32_t>(id), out);
}

Text LocalNumberText(const LocaleInfo& locale, Text englishText) {
  if (locale.decimal != u'.')
    for (char16_t& c : englishText)
      if (c == u'.') c = locale.decimal;
  return englishText;
}

Text EnglishNumberText(const LocaleInfo& locale, TextView localText) {
  Text out;
  out.reserve(localText.size());
  for (char16_t c : localText) {
    if (c == locale.decimal) out += u'.';
    else if (c == locale.group) out += u',';
    else if (c == u'.' || c == u',') out += u'?';  // no separator in this locale: no number either
    else out += c;
  }
  return out;
}

Text LocalDateText(const LocaleInfo& locale, double oleDate) {
  const automation::DateParts p = automation::SplitOleDate(oleDate);
  const bool hasDate = std::trunc(oleDate) != 0;
  const bool hasTime = p.hour || p.minute || p.second;
  Text out;
  if (hasDate) {
    auto year = [&] {
      Text y = automation::DecimalText(p.year);
      out.append(y.size() < 4 ? 4 - y.size() : 0, u'0').append(y);
    };
    auto month = [&] { AppendPadded(out, p.month, locale.padMonth); };
    auto day = [&] { AppendPadded(out, p.day, locale.padDay); };
    const char16_t sep = locale.dateSeparator;
    switch (locale.dateOrder) {
      case DateOrder::MonthDayYear: month(), out += sep, day(), out += sep, year(); break;
      case DateOrder::DayMonthYear: day(), out += sep, month(), out += sep, year(); break;
      case DateOrder::YearMonthDay: year(), out += sep, month(), out += sep, day(); break;
    }
  }
  if (hasTime || !hasDate) {
    if (hasDate) out += u' ';
    const int hour = locale.hours24 ? p.hour : (p.hour % 12 == 0 ? 12 : p.hour % 12);
    AppendPadded(out, hour, locale.padHour);
    out += u':';
    AppendPadded(out, p.minute, true);
    out += u':';
    AppendPadded(out, p.second, true);
    if (!locale.hours24) out += p.hour < 12 ? u" AM" : u" PM";
  }
  return out;
}

Text LocalText(const LocaleInfo& locale, const Variant& value) {
  if (locale.id == 1033) return value.ToText();
  switch (value.Type()) {
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return LocalNumberText(locale, value.ToText());
    case VarType::Date: return LocalDateText(locale, value.RawDouble());
    case VarType::Object: return LocalText(locale, value.Dereferenced());
    default: return value.ToText();
  }
}

Variant LocalNumberSource(const LocaleInfo& locale, const Variant& value) {
  if (locale.id == 1033 || !value.IsString()) return value;
  return Variant(EnglishNumberText(locale, value.RawText()));
}

double LocalDate(const LocaleInfo& locale, const Variant& value) {
  if (!value.IsString() || locale.dateOrder == DateOrder::MonthDayYear) return value.ToDate();
  double date = 0;
  if (automation::ParseDate(value.RawText(), date, locale.dateOrder)) return date;
  double number = 0;
  if (automation::ParseNumber(EnglishNumberText(locale, value.RawText()), number)) return Variant(number).ToDate();
  automation::Raise(automation::errors::TypeMismatch);
}

}  // namespace vbscript
