// The linear search answers as the plain scans do: std::u16string_view::find and rfind by code,
// automation::FindNoCase and FindLastNoCase ignoring case.
#include <gtest/gtest.h>

#include <random>

#include "TextSearch.h"
#include "automation/TextCase.h"

namespace {

using automation::Text;
using automation::TextView;
using vbscript::TextSearch;

TEST(TextSearch, AgreesWithThePlainScans) {
  // A small alphabet of case pairs (ASCII, Latin-1, and beyond the BMP as surrogate pairs), so
  // that matches overlap and borders repeat.
  const char16_t* alphabet[] = {u"a", u"A", u"b", u"B", u"\u00C9", u"\u00E9", u"\U00010400", u"\U00010428"};
  std::mt19937 random(7);
  auto make = [&](size_t length) {
    Text t;
    for (size_t i = 0; i < length; ++i) t += alphabet[random() % (random() % 2 ? 4 : 8)];
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    const Text haystack = make(random() % 40);
    const Text needle = make(random() % 6);
    const size_t from = random() % (haystack.size() + 2);
    const size_t end = random() % (haystack.size() + 2);
    TextSearch binary(haystack, needle, false), text(haystack, needle, true);
    const TextView hay(haystack);
    ASSERT_EQ(binary.Next(from), hay.find(needle, from)) << round;
    ASSERT_EQ(binary.Linear(from), hay.find(needle, from)) << round;
    ASSERT_EQ(text.Linear(from), automation::FindNoCase(hay, needle, from)) << round;
    ASSERT_EQ(binary.Last(end), hay.substr(0, std::min(end, hay.size())).rfind(needle)) << round;
    ASSERT_EQ(text.Next(from), automation::FindNoCase(hay, needle, from)) << round;
    ASSERT_EQ(text.Last(end), automation::FindLastNoCase(hay, needle, end)) << round;
  }
}

TEST(TextSearch, NeedlesWhosePrefixesRecurEverywhere) {
  // The fast scan gives up on these and the linear loop takes over mid-text.
  struct Case {
    Text haystack, needle;
  } cases[] = {
      {Text(5000, u'a') + u"b", Text(100, u'a') + u"b"},
      {Text(5000, u'A') + u"b", Text(100, u'a') + u"B"},
      {Text(3000, u'a'), Text(100, u'a') + u"b"},
      {Text(2000, u'a') + u"b" + Text(2000, u'a') + u"ab", Text(300, u'a') + u"b"},
  };
  for (const Case& c : cases) {
    for (size_t from : {size_t{0}, size_t{7}, size_t{2500}}) {
      EXPECT_EQ(TextSearch(c.haystack, c.needle, false).Next(from), TextView(c.haystack).find(c.needle, from));
      EXPECT_EQ(TextSearch(c.haystack, c.needle, true).Next(from), automation::FindNoCase(c.haystack, c.needle, from));
    }
  }
}

TEST(TextSearch, RepeatedSearchesFindEveryMatch) {
  const Text haystack = u"aAaAa";
  TextSearch search(haystack, u"aa", true);
  std::vector<size_t> starts;
  for (size_t at = search.Next(0); at != TextSearch::npos; at = search.Next(at + 1)) starts.push_back(at);
  EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 2, 3}));
}

}  // namespace
