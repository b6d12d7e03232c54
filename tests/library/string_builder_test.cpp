#include "vindral/StringBuilder.h"

#include <gtest/gtest.h>

#include <functional>

#include "automation/TextCase.h"
#include "automation/Variant.h"
#include "engine_test_support.h"

namespace vindral {
namespace {

using automation::Text;
using testing::ErrorOf;

Text Repeat(char16_t c, size_t n) { return Text(n, c); }

// Makes `b` hold `length` characters in a storage of `capacity` characters (default chunk).
void Fill(StringBuilder& b, int32_t length, int32_t capacity) {
  b.Append(Repeat(u'x', static_cast<size_t>(capacity)));
  b.Remove(length, capacity - length);
}

TEST(StringBuilder, NewBuilderIsEmpty) {
  StringBuilder b;
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.ChunkSize(), 4096);
  EXPECT_EQ(b.ToString(), u"");
}

TEST(StringBuilder, AppendGrowsInWholeChunks) {
  struct Case {
    std::vector<size_t> pieces;
    int32_t length, capacity;
  };
  const Case cases[] = {
      {{3}, 3, 4096},          {{5000}, 5000, 8192}, {{0}, 0, 0},
      {{4096}, 4096, 4096},    {{4096, 1}, 4097, 8192}, {{100, 0, 100}, 200, 4096},
      {{4000, 10000}, 14000, 16384},
  };
  for (const Case& c : cases) {
    StringBuilder b;
    Text expected;
    for (size_t n : c.pieces) {
      const Text piece = Repeat(static_cast<char16_t>(u'a' + expected.size() % 26), n);
      b.Append(piece);
      expected += piece;
    }
    EXPECT_EQ(b.Length(), c.length);
    EXPECT_EQ(b.Capacity(), c.capacity);
    EXPECT_EQ(b.ToString(), expected);
  }
}

TEST(StringBuilder, ManySmallAppendsKeepEveryCharacter) {
  StringBuilder b;
  b.SetChunkSize(7);
  Text expected;
  for (int i = 0; i < 200000; ++i) {
    const Text piece(1 + i % 5, static_cast<char16_t>(u'0' + i % 10));
    b.Append(piece);
    expected += piece;
  }
  EXPECT_EQ(b.ToString(), expected);
  EXPECT_EQ(b.Capacity(), (b.Length() + 6) / 7 * 7);
}

TEST(StringBuilder, AppendOfItsOwnTextSurvivesGrowth) {
  StringBuilder b;
  b.Append(u"abc");
  for (int i = 0; i < 12; ++i) b.Append(b.View());
  EXPECT_EQ(b.Length(), 3 * 4096);
  EXPECT_EQ(b.ToString().substr(3 * 4095), u"abc");
}

TEST(StringBuilder, TheStringKeepsCapacityUnlessEmpty) {
  StringBuilder b;
  Fill(b, 0, 8192);
  b.SetTheString(u"abc");
  EXPECT_EQ(b.ToString(), u"abc");
  EXPECT_EQ(b.Length(), 3);
  EXPECT_EQ(b.Capacity(), 8192);
  b.SetTheString(u"");
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Capacity(), 0);

  b.SetTheString(Repeat(u'q', 9000));
  EXPECT_EQ(b.Capacity(), 12288);
  EXPECT_EQ(b.ToString(), Repeat(u'q', 9000));
}

TEST(StringBuilder, InsertPlacesTextAfterIndexCharacters) {
  StringBuilder b;
  b.Append(u"world");
  b.Insert(0, u"hello ");
  EXPECT_EQ(b.ToString(), u"hello world");
  b.Insert(b.Length(), u"!");
  EXPECT_EQ(b.ToString(), u"hello world!");
  b.InsertByVal(5, u",");
  EXPECT_EQ(b.ToString(), u"hello, world!");
  b.Insert(3, u"");
  EXPECT_EQ(b.ToString(), u"hello, world!");
}

TEST(StringBuilder, InsertNeedingSeveralChunksKeepsText) {
  StringBuilder b;
  Fill(b, 4000, 4096);
  EXPECT_EQ(b.Capacity(), 4096);
  b.Insert(2000, Repeat(u'y', 10000));
  EXPECT_EQ(b.Capacity(), 16384);
  EXPECT_EQ(b.ToString(), Repeat(u'x', 2000) + Repeat(u'y', 10000) + Repeat(u'x', 2000));
}

TEST(StringBuilder, RemoveTakesCharactersAfterIndex) {
  StringBuilder b;
  b.Append(u"abcdef");
  b.Remove(1, 2);
  EXPECT_EQ(b.ToString(), u"adef");
  b.Remove(b.Length(), 0);
  EXPECT_EQ(b.ToString(), u"adef");
  b.Remove(0, b.Length());
  EXPECT_EQ(b.ToString(), u"");
  EXPECT_EQ(b.Capacity(), 4096);
}

// Storage that grows after most of its text went keeps the rest, and what a room holds that is
// not yet taken in: an emptied builder reused for a larger text, a room filled in turns.
TEST(StringBuilder, StorageGrownAfterARemoveKeepsTextAndRoom) {
  StringBuilder b;
  Fill(b, 0, 100000);
  b.Append(u"kept");
  char16_t* room = b.AppendRoom(400000);
  room[0] = u'!';
  b.CommitAppend(1);
  EXPECT_EQ(b.ToString(), u"kept!");

  StringBuilder r;
  Fill(r, 3, 100000);
  char16_t* first = r.AppendRoom(10);
  std::copy_n(u"abcde", 5, first);
  char16_t* grown = r.AppendRoom(300000, 5);  // the five units written stay in front of it
  grown[5] = u'f';
  r.CommitAppend(6);
  EXPECT_EQ(r.ToString(), u"xxxabcdef");
}

TEST(StringBuilder, OutOfRangeIndexesRaiseNineAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(StringBuilder&)> call;
  };
  const Case cases[] = {
      {"insert past the end", [](StringBuilder& b) { b.Insert(4, u"x"); }},
      {"insert before the start", [](StringBuilder& b) { b.Insert(-1, u"x"); }},
      {"remove from past the end", [](StringBuilder& b) { b.Remove(4, 0); }},
      {"remove beyond the end", [](StringBuilder& b) { b.Remove(1, 3); }},
      {"remove before the start", [](StringBuilder& b) { b.Remove(-1, 1); }},
      {"remove a negative length", [](StringBuilder& b) { b.Remove(2, -1); }},
  };
  for (const Case& c : cases) {
    StringBuilder b;
    b.Append(u"abc");
    EXPECT_EQ(ErrorOf([&] { c.call(b); }), 9) << c.what;
    EXPECT_EQ(b.ToString(), u"abc") << c.what;
    EXPECT_EQ(b.Capacity(), 4096) << c.what;
  }
}

TEST(StringBuilder, ByteCountsThatLeaveThirtyTwoBitsRaiseSix) {
  StringBuilder b;
  b.Append(u"abc");
  EXPECT_EQ(ErrorOf([&] { b.Insert(1073741824, u"x"); }), 6);
  EXPECT_EQ(ErrorOf([&] { b.Remove(1073741824, 0); }), 6);
  EXPECT_EQ(ErrorOf([&] { b.Remove(1, 2147483647); }), 6);
  EXPECT_EQ(b.ToString(), u"abc");

  // The reported capacity is only a count: it can reach the 32-bit limit without the memory.
  StringBuilder huge;
  huge.SetChunkSize(1073741823);
  huge.Append(u"a");
  EXPECT_EQ(huge.Capacity(), 1073741823);

  // A growth step past the limit raises 6 before anything changes.
  StringBuilder big;
  big.Append(u"a");
  big.SetChunkSize(1073741823);
  EXPECT_EQ(ErrorOf([&] { big.Append(Repeat(u'b', 4096)); }), 6);
  EXPECT_EQ(ErrorOf([&] { big.Insert(0, Repeat(u'b', 4096)); }), 6);
  EXPECT_EQ(ErrorOf([&] { big.SetTheString(Repeat(u'b', 4097)); }), 6);
  EXPECT_EQ(big.ToString(), u"a");
  EXPECT_EQ(big.Capacity(), 4096);
}

TEST(StringBuilder, ChunkSizeMustBePositiveAndFitInBytes) {
  StringBuilder b;
  EXPECT_EQ(ErrorOf([&] { b.SetChunkSize(1073741824); }), 6);
  EXPECT_EQ(ErrorOf([&] { b.SetChunkSize(-1073741825); }), 6);
  EXPECT_EQ(ErrorOf([&] { b.SetChunkSize(0); }), 5);
  EXPECT_EQ(ErrorOf([&] { b.SetChunkSize(-1); }), 5);
  EXPECT_EQ(b.ChunkSize(), 4096);
  b.SetChunkSize(1073741823);
  EXPECT_EQ(b.ChunkSize(), 1073741823);
  b.SetChunkSize(10);
  b.Append(u"abcdefghijk");
  EXPECT_EQ(b.Capacity(), 20);
}

TEST(StringBuilder, FindSearchesOnlyTheText) {
  StringBuilder b;
  b.Append(u"abc ");
  b.Remove(3, 1);  // the spare room now starts with a space
  struct Case {
    Text toFind;
    int32_t start, compare, expected;
  };
  const Case cases[] = {
      {u"c", 1, 1, 3}, {u"C", 1, 1, 3}, {u"C", 1, 0, 0}, {u"b", 3, 1, 0}, {u"a", 0, 1, 1},
      {u"a", -5, 1, 1}, {u"c ", 1, 1, 0}, {u"", 2, 1, 2}, {u"", 4, 1, 0}, {u"bc", 2, 0, 2},
      {u"abcd", 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(b.Find(c.toFind, c.start, c.compare), c.expected)
        << automation::ToUtf8(c.toFind) << " from " << c.start << " compare " << c.compare;
  EXPECT_EQ(b.Find(u"c"), 3);
  EXPECT_EQ(StringBuilder().Find(u"a"), 0);
  EXPECT_EQ(StringBuilder().Find(u""), 0);
  EXPECT_EQ(ErrorOf([&] { b.Find(u"a", 1, 3); }), 5);
}

// A long text is searched a stretch of start positions at a time (65,536 for short searched
// texts): matches that start at, just before and after the stretches' ends, or run across one,
// are found as a search of the whole text finds them.
TEST(StringBuilder, FindOnLongTextsMatchesAWholeSearch) {
  constexpr size_t kStretch = size_t{1} << 16;
  const Text needles[] = {u"b", u"Needle", u"\u00C9T\u00C9", u"\U0001043C\U00010400x"};
  for (const Text& needle : needles) {
    for (const size_t at : {kStretch - needle.size() - 1, kStretch - needle.size(), kStretch - 1, kStretch,
                            kStretch + 1, 2 * kStretch + 7}) {
      Text text(3 * kStretch, u'a');
      // A near miss first: all of the searched text but its last unit.
      text.replace(at - needle.size(), needle.size() - 1, needle.substr(0, needle.size() - 1));
      text.replace(at, needle.size(), needle);
      StringBuilder b;
      b.Append(text);
      for (const int32_t compare : {0, 1}) {
        for (const int32_t start : {1, static_cast<int32_t>(at), static_cast<int32_t>(at + 2)}) {
          const size_t from = static_cast<size_t>(start - 1);
          const size_t whole = compare == 0 ? automation::TextView(text).find(needle, from)
                                            : automation::FindNoCase(text, needle, from);
          EXPECT_EQ(b.Find(needle, start, compare), whole == Text::npos ? 0 : static_cast<int32_t>(whole + 1))
              << automation::ToUtf8(needle) << " at " << at << " from " << start << " compare " << compare;
        }
      }
      // Another case of the letters is found only by the text comparison.
      Text lower = text;
      for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      StringBuilder l;
      l.Append(lower);
      const size_t folded = automation::FindNoCase(lower, needle);
      EXPECT_EQ(l.Find(needle), folded == Text::npos ? 0 : static_cast<int32_t>(folded + 1));
    }
  }
}

TEST(StringBuilder, TextFindIgnoresCaseBeyondAscii) {
  StringBuilder b;
  b.Append(u"Die STRASSE, \u00C9COLE et \u0394\u0395\u039B\u03A4\u0391");
  EXPECT_EQ(b.Find(u"\u00E9cole"), 14);
  EXPECT_EQ(b.Find(u"\u03B4\u03B5\u03BB\u03C4\u03B1"), 23);
  EXPECT_EQ(b.Find(u"\u00E9cole", 1, 0), 0);
}

TEST(StringBuilder, HeapMinimizeKeepsAtMostOneChunkOfSpareRoom) {
  struct Case {
    int32_t length, capacity, expected;
  };
  const Case cases[] = {{10, 12288, 4096}, {4096, 12288, 8192}, {4097, 12288, 8192}, {4000, 4096, 4096},
                        {0, 0, 0}, {8192, 8192, 8192}};
  for (const Case& c : cases) {
    StringBuilder b;
    Fill(b, c.length, c.capacity);
    b.HeapMinimize();
    EXPECT_EQ(b.Capacity(), c.expected) << c.length << "/" << c.capacity;
    EXPECT_EQ(b.ToString(), Repeat(u'x', static_cast<size_t>(c.length)));
    b.Append(u"z");  // still usable after trimming
    EXPECT_EQ(b.Length(), c.length + 1);
  }
}

TEST(StringBuilder, DispatchPublishesTheMembersByName) {
  using namespace testing;
  auto b = automation::MakeRef<StringBuilder>();
  Invoke(*b, u"APPEND", kCall, {automation::Variant(u"hello")});
  Invoke(*b, u"insert", kCall, {automation::Variant(int32_t{0}), automation::Variant(u">")});
  EXPECT_EQ(Invoke(*b, u"ToString", kRead).ToText(), u">hello");
  EXPECT_EQ(Invoke(*b, u"Length", kRead).ToLong(), 6);
  Invoke(*b, u"TheString", kLet, {automation::Variant(u"abc")});
  EXPECT_EQ(Invoke(*b, u"find", kRead, {automation::Variant(u"B")}).ToLong(), 2);
  EXPECT_EQ(Invoke(*b, u"Find", kRead, {automation::Variant(u"B"), automation::Variant::Missing(),
                                        automation::Variant(int32_t{0})}).ToLong(), 0);
  Invoke(*b, u"ChunkSize", kLet, {automation::Variant(int32_t{16})});
  EXPECT_EQ(Invoke(*b, u"chunksize", kRead).ToLong(), 16);
  EXPECT_EQ(ErrorOf([&] { Invoke(*b, u"TheString", kRead); }), 438);
  EXPECT_EQ(ErrorOf([&] { Invoke(*b, u"Append", kCall); }), 450);
  EXPECT_EQ(b->GetIdOfName(u"OffsetAddress"), automation::kDispIdUnknown);
}

}  // namespace
}  // namespace vindral
