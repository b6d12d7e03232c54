#include <gtest/gtest.h>

#include "Locale.h"

namespace {

using automation::DateOrder;
using automation::Text;
using vbscript::LocaleInfo;

LocaleInfo Make(int32_t id) {
  LocaleInfo locale;
  EXPECT_TRUE(vbscript::LocaleById(id, locale)) << id;
  return locale;
}

TEST(Locale, ConventionsComeFromTheLocaleData) {
  const struct {
    int32_t id;
    char16_t decimal;
    DateOrder order;
    char16_t dateSeparator;
    bool hours24;
  } cases[] = {
      {1033, u'.', DateOrder::MonthDayYear, u'/', false},
      {1031, u',', DateOrder::DayMonthYear, u'.', true},
      {1036, u',', DateOrder::DayMonthYear, u'/', true},
      {1041, u'.', DateOrder::YearMonthDay, u'/', true},
      {2057, u'.', DateOrder::DayMonthYear, u'/', true},
  };
  for (const auto& c : cases) {
    const LocaleInfo locale = Make(c.id);
    EXPECT_EQ(locale.id, c.id);
    EXPECT_EQ(locale.decimal, c.decimal) << c.id;
    EXPECT_EQ(locale.dateOrder, c.order) << c.id;
    EXPECT_EQ(locale.dateSeparator, c.dateSeparator) << c.id;
    EXPECT_EQ(locale.hours24, c.hours24) << c.id;
  }
  LocaleInfo byName;
  ASSERT_TRUE(vbscript::LocaleByName(u"FR-fr", byName));
  EXPECT_EQ(byName.id, 1036);
  ASSERT_TRUE(vbscript::LocaleByName(u"de_DE", byName));
  EXPECT_EQ(byName.id, 1031);
  for (const char16_t* unknown : {u"xx-yy", u"french", u"de-DE-x-\u00e9"})
    EXPECT_FALSE(vbscript::LocaleByName(unknown, byName)) << automation::ToUtf8(unknown);
  EXPECT_FALSE(vbscript::LocaleById(9999, byName));
  EXPECT_FALSE(vbscript::LocaleById(-1, byName));
}

TEST(Locale, NumbersReadAndWrittenTheLocalesWay) {
  const LocaleInfo german = Make(1031), french = Make(1036);
  const struct {
    const LocaleInfo* locale;
    const char16_t* local;
    const char16_t* english;
  } cases[] = {
      {&german, u"2,5", u"2.5"},         {&german, u"1.234,5", u"1,234.5"},
      {&french, u"2,5", u"2.5"},         {&french, u"1\u202f234,5", u"1,234.5"},
      {&french, u"1.5", u"1?5"},  // '.' separates nothing in French: no number
  };
  for (const auto& c : cases) EXPECT_EQ(vbscript::EnglishNumberText(*c.locale, c.local), Text(c.english));
  EXPECT_EQ(vbscript::LocalNumberText(german, u"-1.5E-05"), Text(u"-1,5E-05"));
}

TEST(Locale, DatesWrittenInTheLocalesOrder) {
  const double date = automation::MakeOleDate(2021, 2, 5, 13, 4, 5);
  EXPECT_EQ(vbscript::LocalDateText(Make(1031), date), Text(u"05.02.2021 13:04:05"));
  EXPECT_EQ(vbscript::LocalDateText(Make(1041), date), Text(u"2021/02/05 13:04:05"));
  EXPECT_EQ(vbscript::LocalDateText(Make(1033), date), automation::DateText(date));
  EXPECT_EQ(vbscript::LocalDateText(Make(1031), 0.5), Text(u"12:00:00"));
}

}  // namespace
