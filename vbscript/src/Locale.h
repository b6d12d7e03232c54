#pragma once
// The script's locale (SetLocale, GetLocale) and the conventions it gives conversions: CStr and the
// C* functions, FormatNumber and its kin, CDate, DateValue and the date parts of texts.
//
//   LocaleInfo german;
//   if (LocaleById(1031, german)) LocalNumberText(german, u"2.5");  // "2,5"
//
// The data come from ICU; scripts start in English (1033).
#include <cstdint>
#include <vector>

#include "automation/Text.h"
#include "automation/Variant.h"

namespace vbscript {

struct LocaleInfo {
  int32_t id = 1033;
  char16_t decimal = u'.';
  char16_t group = u',';
  automation::DateOrder dateOrder = automation::DateOrder::MonthDayYear;
  char16_t dateSeparator = u'/';
  bool padDay = false, padMonth = false;  // "dd", "MM"
  bool hours24 = false, padHour = false;  // "HH:mm:ss" rather than "h:mm:ss AM"
  automation::Text currencyPrefix = u"$", currencySuffix;  // FormatCurrency: "$1.00", "1,00 €"
  // MonthName and WeekdayName (Sunday first) other than the English ones; empty for English.
  std::vector<automation::Text> months, shortMonths, weekdays, shortWeekdays;
};

// The locale of a Windows locale id or of a name ("fr-fr", "de_DE"); false when ICU knows none.
bool LocaleById(int32_t id, LocaleInfo& out);
bool LocaleByName(automation::TextView name, LocaleInfo& out);

// A number's English text ("-1234.5", "1E-05") in the locale's decimal separator.
automation::Text LocalNumberText(const LocaleInfo& locale, automation::Text englishText);
// A number written the locale's way, in the English form ParseNumber reads: "1.234,5" -> "1234.5".
automation::Text EnglishNumberText(const LocaleInfo& locale, automation::TextView localText);
// A date as CStr shows it under the locale.
automation::Text LocalDateText(const LocaleInfo& locale, double oleDate);

// CStr and the implicit text of a value under the locale.
automation::Text LocalText(const LocaleInfo& locale, const automation::Variant& value);
// CDbl, CLng ... of a value: a text is read the locale's way.
automation::Variant LocalNumberSource(const LocaleInfo& locale, const automation::Variant& value);
// CDate, DateValue ... of a value: a text is read in the locale's date order.
double LocalDate(const LocaleInfo& locale, const automation::Variant& value);

}  // namespace vbscript
