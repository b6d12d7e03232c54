/*
 * Checks KeyWordTable lookups: a word is matched against the keywords in the order they were
 * added, and from index 2 on the previous word must also be in the entry's context list, if it has
 * one. The first tests pin down single rules with hand-made tables: follow characters, commas,
 * case, context, errors and procedure flags. ScanInOrder then restates the whole lookup as a slow
 * linear scan, and a randomized test requires Find, wrapped by Indexed, to give the same Outcome
 * for 30000 words. Entry numbers are positions in order of addition, so reordering Add calls
 * changes the expected values.
 */
#include "KeyWordTable.h"

#include <gtest/gtest.h>

#include <random>

#include "automation/Font.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"
#include "engine_test_support.h"

namespace vindral {
namespace {

using automation::Text;
using automation::TextView;
using automation::Variant;
using testing::ErrorOf;

// Lets a context list be written in place with mixed element types, since each element converts to
// Variant by itself.
std::vector<Variant> Only(std::initializer_list<Variant> values) { return std::vector<Variant>(values); }

// Index of the answering entry, -1 for none.
int32_t Answer(const KeyWordTable& table, TextView word, int32_t index, TextView previous = {}) {
  // Drops the procedure flags. An error thrown by Find passes through to the caller.
  return table.Find(word, index, previous).entry;
}

// The test framework builds a new fixture for each test, so nothing added in one test is seen in
// another.
class KeyWordExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    table.Add(u"Dim", {});
    table.Add(u"As", {});
    table.Add(u"Integer", {});
    table.Add(u"If", {});
    table.Add(u"Get", Only({u"Property"}));
    table.Add(u"Explicit", Only({u"Option"}));
  }
  KeyWordTable table;
};

TEST_F(KeyWordExamples, AnswersAsTheTableOfWordsShows) {
  // These values are the positions of the Add calls in SetUp and must change together with them.
  enum { kNone = -1, kDim = 0, kIf = 3, kGet = 4, kExplicit = 5, kInteger = 2 };
  struct Case {
    Text word;
    int32_t index;
    Text previous;
    int32_t expected;
  };
  const Case cases[] = {
      {u"Dim ", 0, u"", kDim},
      {u"DIM ", 0, u"", kDim},
      {u"Integer, ", 3, u"As ", kInteger},
      {u"Integer2", 3, u"As ", kNone},
      {u"If(", 0, u"", kIf},
      {u"If\u00A0", 0, u"", kNone},
      {u"Get ", 2, u"Property ", kGet},
      {u"Get", 2, u"= ", kNone},
      {u"Get", 1, u"Dim ", kGet},
      {u"Explicit", 2, u"Option ", kExplicit},
      {u"Explicit", 2, u"= ", kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Answer(table, c.word, c.index, c.previous), c.expected) << automation::ToUtf8(c.word);
}

TEST_F(KeyWordExamples, ContextCountsFromTheThirdWordOnly) {
  // At index 0 and 1 the list is not consulted, so "Get" answers even after "x".
  EXPECT_EQ(Answer(table, u"Get ", 0), 4);
  EXPECT_EQ(Answer(table, u"Get ", 1, u"x "), 4);
  EXPECT_EQ(Answer(table, u"Get ", 5, u"PROPERTY "), 4);
  EXPECT_EQ(Answer(table, u"Get ", 5, u"Property\u00A0"), 4);  // the last character of the previous word goes
  EXPECT_EQ(Answer(table, u"Get ", 5, u"\u00A0"), -1);         // two spaces after Property
  EXPECT_EQ(Answer(table, u"Get ", 5, u"Property, "), -1);     // the previous word keeps its commas
}

TEST(KeyWordTable, StoresEntriesLowerCasedInOrderWithTheirOnlyList) {
  KeyWordTable table;
  table.Add(u"DiM", {});
  // The list mixes a text and a number to show that the number is still readable as one after
  // storage.
  table.Add(u"\u00C9T\u00C9", Only({u"x", int32_t{3}}));
  table.Add(u"End If", {});
  ASSERT_EQ(table.Count(), 3);
  EXPECT_EQ(table.Entry(0).KeyWord, u"dim");
  EXPECT_TRUE(table.Entry(0).Only.IsEmpty());
  EXPECT_EQ(table.Entry(1).KeyWord, u"\u00E9t\u00E9");
  ASSERT_TRUE(table.Entry(1).Only.IsArray());
  EXPECT_EQ(table.Entry(1).Only.RawArray()->Size(), 2u);
  EXPECT_EQ(table.Entry(1).Only.RawArray()->At(1).ToLong(), 3);
  EXPECT_EQ(Answer(table, u"dIm ", 0), 0);
  EXPECT_EQ(Answer(table, u"End ", 0), -1);  // a keyword holding a space never matches
}

TEST(KeyWordTable, EarlierEntryWinsWhileItsContextPasses) {
  KeyWordTable table;
  table.Add(u"Get", Only({u"Property"}));
  table.Add(u"get", Only({u"Set", u"Let"}));
  table.Add(u"GET", {});
  // All three keywords are stored as "get", so only the lists tell them apart. "Let" fails the
  // list of entry 0 and is the second element of entry 1; "x" fails both and reaches entry 2,
  // which has no list. At index 1 no list counts and entry 0 wins.
  EXPECT_EQ(Answer(table, u"Get ", 2, u"Property "), 0);
  EXPECT_EQ(Answer(table, u"Get ", 2, u"Let "), 1);
  EXPECT_EQ(Answer(table, u"Get ", 2, u"x "), 2);
  EXPECT_EQ(Answer(table, u"Get ", 1, u"x "), 0);
}

TEST(KeyWordTable, EmptyKeyWordMatchesFormsThatAreEmptyOrStartWithAFollowCharacter) {
  KeyWordTable table;
  table.Add(u"", {});
  // Removing the comma leaves an empty form, which equals the empty keyword. In the next two cases
  // the first remaining character, "(" or a space, is a follow character.
  EXPECT_EQ(Answer(table, u",", 0), 0);
  EXPECT_EQ(Answer(table, u"(", 0), 0);
  EXPECT_EQ(Answer(table, u", ", 0), 0);
  EXPECT_EQ(Answer(table, u"\u00A0", 0), -1);
  EXPECT_EQ(Answer(table, u"a ", 0), -1);
}

TEST(KeyWordTable, CommasAnywhereInTheWordAreIgnored) {
  KeyWordTable table;
  table.Add(u"Integer", {});
  EXPECT_EQ(Answer(table, u"Integer,", 0), 0);
  // Without its commas this is "integer)", and ")" may follow a keyword. The next word becomes
  // "integerx", where "x" may not.
  EXPECT_EQ(Answer(table, u"In,te,ger)", 0), 0);
  EXPECT_EQ(Answer(table, u"Integer,x", 0), -1);
}

TEST(KeyWordTable, ContextElementsCompareAsText) {
  KeyWordTable table;
  // The number elements are compared through their text forms "1" and "2.5". The whole text must
  // agree, so "2" does not match "2.5".
  table.Add(u"k", Only({int32_t{1}, 2.5, Variant(), u"OPTION"}));
  EXPECT_EQ(Answer(table, u"k ", 2, u"1 "), 0);
  EXPECT_EQ(Answer(table, u"k ", 2, u"2.5 "), 0);
  EXPECT_EQ(Answer(table, u"k ", 2, u"("), 0);  // Empty reads as "", the previous word minus its end
  EXPECT_EQ(Answer(table, u"k ", 2, u"option "), 0);
  EXPECT_EQ(Answer(table, u"k ", 2, u"2 "), -1);
}

TEST(KeyWordTable, AnEmptyTableAnswersNoneForEveryWord) {
  KeyWordTable empty;
  const Text words[] = {u"Dim ", u"x", u"(", u"\u00A0", u"a,b ", u"\u00E9t\u00E9 ", u"\uAC00", u""};
  for (const Text& word : words) {
    // Index 0 ignores the previous word and index 2 would use it, so both ways through the lookup
    // are covered.
    for (int32_t index : {0, 2}) {
      const KeyWordTable::Match match = empty.Find(word, index, u"Property ");
      EXPECT_EQ(match.entry, -1) << automation::ToUtf8(word);
      EXPECT_EQ(match.procedureFlags, 0) << automation::ToUtf8(word);
    }
  }
  EXPECT_FALSE(empty.MayMatchSingleEnd());
  // The four characters of the word have one zero in front and eight behind, so memory on both
  // sides of the passed range belongs to the array.
  const char16_t padded[] = {0, u'D', u'i', u'm', u' ', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(empty.MayMatchSimple(padded + 1, 4), 0u);
}

// Case mapping turns no code from 128 up into an ASCII letter: KELVIN SIGN is no "K" and
// CAPITAL I WITH DOT ABOVE no "I", in keywords, in words and in context lists.
TEST(KeyWordTable, NonAsciiLettersNeverMatchAsciiOnes) {
  KeyWordTable table;
  table.Add(u"\u212Aey", {});
  table.Add(u"\u0130tem", {});
  table.Add(u"Next", Only({u"\u212Aey", u"\u0130tem"}));
  EXPECT_EQ(table.Entry(0).KeyWord, u"\u212Aey");
  EXPECT_EQ(table.Entry(1).KeyWord, u"\u0130tem");
  struct Case {
    Text word;
    int32_t index;
    Text previous;
    int32_t expected;
  };
  // The last two rows are the counterpart: KELVIN SIGN still matches itself in a context list, and
  // at index 1 the list is skipped, so "key" before "Next" does no harm.
  const Case cases[] = {
      {u"key", 0, u"", -1},
      {u"KEY ", 0, u"", -1},
      {u"Key(", 0, u"", -1},
      {u"item", 0, u"", -1},
      {u"ITEM.", 0, u"", -1},
      {u"it,em ", 0, u"", -1},
      {u"Next ", 2, u"key ", -1},
      {u"Next ", 2, u"Item ", -1},
      {u"Next ", 2, u"\u212Aey ", 2},
      {u"Next ", 1, u"key ", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Answer(table, c.word, c.index, c.previous), c.expected) << automation::ToUtf8(c.word);
}

TEST(KeyWordTable, LookupErrors) {
  auto array = automation::SafeArray::FromValues({Variant(u"x")});
  KeyWordTable table;
  table.Add(u"Get", Only({u"Property", Variant(array)}));
  table.Add(u"Set", Only({Variant(automation::MakeRef<automation::Font>().get())}));
  EXPECT_EQ(Answer(table, u"Get ", 2, u"Property "), 0);  // the array is never reached
  EXPECT_EQ(Answer(table, u"Get ", 1, u"x "), 0);
  // "x" differs from "property", so the comparison goes on to the array element and raises the
  // error. Elements are read in order and only until one matches.
  EXPECT_EQ(ErrorOf([&] { table.Find(u"Get ", 2, u"x "); }), 13);
  EXPECT_EQ(ErrorOf([&] { table.Find(u"Set ", 2, u"x "); }), 13);
  // No keyword matches the text, so neither list is read and no error arises.
  EXPECT_EQ(Answer(table, u"Other ", 2, u"x "), -1);
}

TEST(KeyWordTable, ProcedureFlagsComeFromEveryEntryPassingTheTextTest) {
  KeyWordTable table;
  table.Add(u"Sub", Only({u"Declare"}));
  table.Add(u"End", {});
  table.Add(u"Function", {});
  table.Add(u"Property", {});
  table.Add(u"Exit", {});
  // The keyword matches but "public" is not in its list, so there is no answer, yet the flag is
  // still reported.
  const KeyWordTable::Match sub = table.Find(u"Sub ", 2, u"Public ");
  EXPECT_EQ(sub.entry, -1);
  EXPECT_EQ(sub.procedureFlags, kProcSub);
  EXPECT_EQ(table.Find(u"END", 0, {}).procedureFlags, kProcEnd);
  EXPECT_EQ(table.Find(u"function(", 0, {}).procedureFlags, kProcFunction);
  EXPECT_EQ(table.Find(u"Property.", 0, {}).procedureFlags, kProcProperty);
  EXPECT_EQ(table.Find(u"Exit", 0, {}).procedureFlags, kProcExit);
  EXPECT_EQ(table.Find(u"Subs", 0, {}).procedureFlags, 0);
}

// The lookup as a plain scan of the table in order, written straight from its definition.
struct Outcome {
  // Both functions that fill this use entry -1 and flags 0 with a non-zero error, so comparing two
  // failures comes down to the error number.
  int32_t entry;
  int32_t flags;
  int32_t error;
  bool operator==(const Outcome&) const = default;
};

// Accepts ".", "(", ")", space and control characters, and codes from 32768 up, such as U+AC00.
// Codes 160 and U+13A0 are refused. The comma is not listed because the caller removes commas
// first, and the end of the word is tested by the caller.
bool IsFollowByDefinition(char16_t c) { return c == 46 || c == 40 || c == 41 || c < 33 || c >= 32768; }

// Lower case, but no code from 128 up becomes ASCII.
Text LowerByDefinition(TextView text) {
  // Restoring by position relies on ToLower giving one unit for each input unit. KELVIN SIGN, for
  // example, lowers to "k" (107), which is below 128, so the original unit is put back.
  Text lowered = automation::ToLower(text);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 128 && lowered[i] < 128) lowered[i] = text[i];
  return lowered;
}

Outcome ScanInOrder(const KeyWordTable& table, TextView word, int32_t index, TextView previous) {
  Text form;
  for (char16_t c : word)
    if (c != u',') form += c;
  form = LowerByDefinition(form);
  // Drops the last unit whatever it is, so "Property, " becomes "property," with its comma kept.
  // An empty previous word stays empty.
  const Text previousForm = LowerByDefinition(previous.substr(0, previous.empty() ? 0 : previous.size() - 1));
  const std::pair<TextView, uint8_t> procedures[] = {
      {u"function", kProcFunction}, {u"sub", kProcSub}, {u"property", kProcProperty},
      {u"exit", kProcExit},         {u"end", kProcEnd}};
  uint8_t flags = 0;
  for (int32_t i = 0; i < table.Count(); ++i) {
    const KeyWordEntry& entry = table.Entry(i);
    const size_t n = entry.KeyWord.size();
    if (form.size() < n || TextView(form).substr(0, n) != entry.KeyWord) continue;
    if (form.size() != n && !IsFollowByDefinition(form[n])) continue;
    // Flags are gathered before the context test, so an entry refused by its list still adds its
    // flag. Entries behind the answering one are not visited and add none.
    for (const auto& [name, flag] : procedures)
      if (entry.KeyWord == name) flags |= flag;
    if (entry.Only.IsEmpty() || index <= 1) return {i, flags, 0};
    // Checking and converting one element at a time matters: a match returns before a later array,
    // object or failing conversion can turn the result into an error.
    for (const Variant& element : entry.Only.RawArray()->Data()) {
      if (element.IsArray() || element.IsObject()) return {-1, 0, 13};  // an error carries no answer
      Text text;
      try {
        text = LowerByDefinition(element.ToText());
      } catch (const automation::Error& e) {
        return {-1, 0, e.Number()};
      }
      if (text == previousForm) return {i, flags, 0};
    }
  }
  return {-1, flags, 0};
}

// Turns a thrown error into a value, so that results and failures of Find can be compared with
// ScanInOrder by one equality test.
Outcome Indexed(const KeyWordTable& table, TextView word, int32_t index, TextView previous) {
  try {
    const KeyWordTable::Match m = table.Find(word, index, previous);
    return {m.entry, m.procedureFlags, 0};
  } catch (const automation::Error& e) {
    return {-1, 0, e.Number()};
  }
}

TEST(KeyWordTable, IndexAnswersExactlyAsAPlainScan) {
  // The fixed seed makes a failing sample come up again. All draws share this generator, so adding
  // or removing one changes everything drawn after it.
  std::mt19937 random(20240611);
  auto pick = [&](const auto& pool) { return pool[random() % std::size(pool)]; };

  // Real keywords, duplicates in other capitalisations, prefixes of each other, empty and odd ones.
  const Text keyWords[] = {
      u"Dim", u"As", u"Integer", u"Int", u"In", u"I", u"Sub", u"SUB", u"End", u"end", u"Function", u"Property",
      u"Exit", u"Get", u"Let", u"Set", u"If", u"Then", u"Else", u"ElseIf", u"For", u"Next", u"Option",
      u"Explicit", u"Private", u"Public", u"Declare", u"", u"End If", u"a.b", u"x(", u"do,", u"sub ", u"if\u00A0",
      u"\u00C9t\u00E9", u"\u0394elta", u"x", u"X\u13A0Y", u"(", u"\uAC00", u"Rem", u"Integer)", u"\u212Aey",
      u"\u0130tem"};
  const Text contextWords[] = {u"Property", u"PROPERTY", u"Option", u"Declare", u"Exit", u"x", u"", u"as",
                               u"\u00E9t\u00E9", u"(", u"\u212Aey"};
  KeyWordTable table;
  for (int i = 0; i < 400; ++i) {
    std::vector<Variant> only;
    // Two cases in eight give a one-word list, one gives two words and a number, one a word that
    // may be followed by an array, and one a possible Null. The rest leave the list empty, and
    // such entries answer without any context.
    switch (random() % 8) {
      case 0:
      case 1:
        only.push_back(pick(contextWords));
        break;
      case 2:
        only.push_back(pick(contextWords));
        only.push_back(pick(contextWords));
        only.push_back(int32_t(random() % 3));
        break;
      case 3:
        if (random() % 4 == 0) only.push_back(Variant(automation::SafeArray::FromValues({Variant(u"x")})));
        // Inserting at the front puts the word before the array, so the same entry can answer or
        // fail depending on the previous word.
        only.insert(only.begin(), pick(contextWords));
        break;
      case 4:
        if (random() % 6 == 0) only.push_back(Variant::Null());
        break;
      default:
        break;
    }
    table.Add(pick(keyWords), std::move(only));
  }

  // Real words as the splitter makes them, and random texts with follow characters anywhere.
  const Text stems[] = {u"dim",  u"DIM",   u"Integer", u"integer,", u"In,t", u"sub",  u"End",    u"function",
                        u"Get",  u"ElseIf", u"x",      u"X\u13A0y", u"a",    u"",     u"\u00C9T\u00C9", u"delta",
                        u"1",    u"2",     u"Explicit", u"do",      u"a.b",  u"Rem",  u"\u0394ELTA", u"\uAC00",
                        u"Key",  u"ITEM",  u"\u212AEY", u"\u0130tem"};
  const Text ends[] = {u"", u" ", u"(", u")", u".", u",", u", ", u"\u00A0", u"\t", u"\r", Text(1, char16_t{0xD800}), u"),"};
  const char16_t alphabet[] = {u'a', u'b', u'd', u'i', u'm', u's', u'u', u'E', u'N', u'D', u',', u'(',
                               u' ', u'\u00A0', u'.', u'x', u'\u13A0', u'Y', u'\uAC00', u')'};
  auto randomWord = [&] {
    // A third of the words are zero to five characters from the alphabet, which puts commas and
    // follow characters in unusual places. The others join a stem and an ending, which makes real
    // matches frequent.
    if (random() % 3 == 0) {
      Text text(random() % 6, u'a');
      for (char16_t& c : text) c = pick(alphabet);
      return text;
    }
    return pick(stems) + pick(ends);
  };
  int matched = 0;
  for (int i = 0; i < 30000; ++i) {
    const Text word = randomWord();
    const int32_t index = static_cast<int32_t>(random() % 5);
    // The first word has no predecessor. The added space is the unit that the lookup drops, so "1
    // " is compared as "1" and can match a number in a list.
    const Text previous = index == 0 ? Text() : randomWord() + u" ";
    const Outcome expected = ScanInOrder(table, word, index, previous);
    ASSERT_EQ(Indexed(table, word, index, previous), expected)
        << "word '" << automation::ToUtf8(word) << "' index " << index << " previous '"
        << automation::ToUtf8(previous) << "'";
    if (index == 0) {
      // At index 0 no context list is read, so no error can occur and the entry alone is the full
      // result to compare.
      ASSERT_EQ(table.LeadingEntry(word), expected.entry) << "word '" << automation::ToUtf8(word) << "'";
    }
    if (expected.entry >= 0) ++matched;
  }
  EXPECT_GT(matched, 3000);  // the sample reaches the interesting paths, not only misses
}

TEST(KeyWordTable, ManyAdditionsKeepOrderAndAnswers) {
  KeyWordTable table;
  // Each keyword is added twice, 5000 positions apart: "k4321" is at 4321 and 9321, and the
  // earlier one must answer. Entry 432, "k432", is a prefix of the word but is refused because "1"
  // follows it.
  for (int i = 0; i < 10000; ++i) table.Add(Text(u"K").append(automation::DecimalText(i % 5000)), {});
  EXPECT_EQ(table.Count(), 10000);
  EXPECT_EQ(table.Entry(9999).KeyWord, u"k4999");
  EXPECT_EQ(Answer(table, u"k4321 ", 0), 4321);
}

}  // namespace
}  // namespace vindral
