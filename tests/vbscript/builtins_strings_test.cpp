#include <gtest/gtest.h>

#include "values_test_support.h"

namespace {

using namespace values_test;

struct Case {
  const char16_t* function;
  std::vector<Variant> args;
  Variant expected;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_TRUE(Same(c.expected, Call(c.function, c.args))) << automation::ToUtf8(c.function) << " case";
}

struct ErrorCase {
  const char16_t* function;
  std::vector<Variant> args;
  int32_t error;
};

void CheckErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases)
    EXPECT_EQ(c.error, CallError(c.function, c.args)) << automation::ToUtf8(c.function) << " error case";
}

TEST(StringBuiltins, LengthAndSubstrings) {
  Check({
      {u"Len", {S(u"abc")}, L(3)},
      {u"Len", {I(123)}, L(3)},
      {u"Len", {Variant()}, L(0)},
      {u"Len", {Null()}, Null()},
      {u"Left", {S(u"abc"), I(2)}, S(u"ab")},
      {u"Left", {S(u"abc"), I(9)}, S(u"abc")},
      {u"Left", {Null(), I(1)}, Null()},
      {u"Right", {S(u"abc"), I(2)}, S(u"bc")},
      {u"Right", {S(u"abc"), I(9)}, S(u"abc")},
      {u"Mid", {S(u"abcdef"), I(2), I(3)}, S(u"bcd")},
      {u"Mid", {S(u"abcdef"), I(5)}, S(u"ef")},
      {u"Mid", {S(u"abc"), I(4)}, S(u"")},
      {u"Mid", {S(u"abc"), D(1.5)}, S(u"bc")},  // the start rounds to even
      {u"Mid", {Null(), I(1)}, Null()},
  });
}

TEST(StringBuiltins, Searching) {
  const Variant text = Variant(int32_t{1});
  Check({
      {u"InStr", {S(u"abcabc"), S(u"c")}, L(3)},
      {u"InStr", {I(4), S(u"abcabc"), S(u"c")}, L(6)},
      {u"InStr", {S(u"abc"), S(u"x")}, L(0)},
      {u"InStr", {S(u"abc"), S(u"")}, L(1)},
      {u"InStr", {S(u""), S(u"a")}, L(0)},
      {u"InStr", {I(9), S(u"abc"), S(u"a")}, L(0)},
      {u"InStr", {I(1), S(u"ABC"), S(u"b"), text}, L(2)},
      {u"InStr", {I(1), S(u"ABC"), S(u"b"), L(0)}, L(0)},
      {u"InStr", {S(u"abc"), Null()}, Null()},
      {u"InStrRev", {S(u"abcabc"), S(u"b")}, L(5)},
      {u"InStrRev", {S(u"abcabc"), S(u"b"), I(4)}, L(2)},
      {u"InStrRev", {S(u"abcabc"), S(u"bc"), I(5)}, L(2)},
      {u"InStrRev", {S(u"abc"), S(u"")}, L(3)},
      {u"InStrRev", {S(u"ABCabc"), S(u"C"), I(-1), text}, L(6)},
      {u"InStrRev", {S(u"abc"), S(u"a"), I(9)}, L(0)},
      {u"InStrRev", {Null(), S(u"a")}, Null()},
      {u"StrComp", {S(u"a"), S(u"B")}, I(1)},
      {u"StrComp", {S(u"a"), S(u"B"), text}, I(-1)},
      {u"StrComp", {S(u"x"), S(u"X"), text}, I(0)},
      {u"StrComp", {S(u"a"), Null()}, Null()},
  });
}

TEST(StringBuiltins, ReplaceCountsStartsAndIgnoresCase) {
  Check({
      {u"Replace", {S(u"aXbXc"), S(u"X"), S(u"-")}, S(u"a-b-c")},
      {u"Replace", {S(u"aXbXc"), S(u"x"), S(u"-"), I(1), I(-1), L(1)}, S(u"a-b-c")},
      {u"Replace", {S(u"aXbXc"), S(u"x"), S(u"-")}, S(u"aXbXc")},
      // The result begins at the start position.
      {u"Replace", {S(u"aXbXc"), S(u"X"), S(u"-"), I(3)}, S(u"b-c")},
      {u"Replace", {S(u"aaaa"), S(u"a"), S(u"b"), I(1), I(2)}, S(u"bbaa")},
      {u"Replace", {S(u"abab"), S(u"ab"), S(u"ba")}, S(u"baba")},
      {u"Replace", {S(u"abc"), S(u""), S(u"x")}, S(u"abc")},
      {u"Replace", {S(u"abc"), S(u"b"), S(u"")}, S(u"ac")},
      {u"Replace", {S(u"abc"), S(u"b"), S(u"x"), I(1), I(0)}, S(u"abc")},
      {u"Replace", {S(u"abc"), S(u"a"), S(u"x"), I(4)}, S(u"")},
      {u"Replace", {I(1010), I(1), I(2)}, S(u"2020")},
  });
}

TEST(StringBuiltins, SplitJoinFilter) {
  Check({
      {u"Split", {S(u"a,b,,c"), S(u",")}, Strings({u"a", u"b", u"", u"c"})},
      {u"Split", {S(u"a b")}, Strings({u"a", u"b"})},
      {u"Split", {S(u"")}, Strings({})},
      {u"Split", {S(u"a,b,c"), S(u","), I(2)}, Strings({u"a", u"b,c"})},
      {u"Split", {S(u"a,b"), S(u","), I(0)}, Strings({})},
      {u"Split", {S(u"aXbxc"), S(u"x"), I(-1), L(1)}, Strings({u"a", u"b", u"c"})},
      {u"Split", {S(u"abc"), S(u"")}, Strings({u"abc"})},
      {u"Split", {S(u"a--b"), S(u"--")}, Strings({u"a", u"b"})},
      {u"Join", {Call(u"Array", {S(u"a"), I(1), B(true)}), S(u"-")}, S(u"a-1-True")},
      {u"Join", {Strings({u"a", u"b"})}, S(u"a b")},
      {u"Join", {Strings({})}, S(u"")},
      {u"Filter", {Strings({u"apple", u"banana", u"cherry"}), S(u"an")}, Strings({u"banana"})},
      {u"Filter", {Strings({u"apple", u"banana", u"cherry"}), S(u"an"), B(false)}, Strings({u"apple", u"cherry"})},
      {u"Filter", {Strings({u"A", u"b"}), S(u"a"), B(true), L(1)}, Strings({u"A"})},
  });
  EXPECT_EQ(-1, Call(u"Split", {S(u"")}).RawArray()->UpperBound());
}

TEST(StringBuiltins, TrimCaseAndBuilding) {
  Check({
      {u"Trim", {S(u"  a b  ")}, S(u"a b")},
      {u"LTrim", {S(u"  a b  ")}, S(u"a b  ")},
      {u"RTrim", {S(u"  a b  ")}, S(u"  a b")},
      {u"Trim", {S(u"\ta ")}, S(u"\ta")},  // spaces only
      {u"Trim", {S(u"   ")}, S(u"")},
      {u"Trim", {Null()}, Null()},
      {u"UCase", {S(u"abc \u00e4\u00f6 \u03b1")}, S(u"ABC \u00c4\u00d6 \u0391")},
      {u"LCase", {S(u"\u00c0\u00c9 X")}, S(u"\u00e0\u00e9 x")},
      {u"UCase", {Null()}, Null()},
      {u"Space", {I(3)}, S(u"   ")},
      {u"String", {I(3), S(u"ab")}, S(u"aaa")},
      {u"String", {I(2), I(65)}, S(u"AA")},
      {u"String", {I(2), I(321)}, S(u"AA")},  // codes wrap at 256
      {u"String", {Null(), S(u"a")}, Null()},
      {u"StrReverse", {S(u"abc")}, S(u"cba")},
  });
}

TEST(StringBuiltins, CharacterCodesUseTheAnsiCodePage) {
  Check({
      {u"Asc", {S(u"A")}, I(65)},
      {u"Asc", {S(u"\u20ac")}, I(128)},
      {u"Asc", {S(u"\u3042")}, I(63)},
      {u"AscW", {S(u"\u20ac")}, I(8364)},
      {u"AscW", {S(u"\uffff")}, I(-1)},
      {u"Chr", {I(65)}, S(u"A")},
      {u"Chr", {I(128)}, S(u"\u20ac")},
      {u"ChrW", {I(8364)}, S(u"\u20ac")},
      {u"ChrW", {I(-1)}, S(u"\uffff")},
  });
}

TEST(StringBuiltins, InvalidArguments) {
  CheckErrors({
      {u"Left", {S(u"abc"), I(-1)}, 5},
      {u"Left", {S(u"abc"), Null()}, 94},
      {u"Left", {S(u"abc"), S(u"x")}, 13},
      {u"Mid", {S(u"abc"), I(0)}, 5},
      {u"Mid", {S(u"abc"), I(1), I(-1)}, 5},
      {u"Mid", {S(u"abc"), Variant::Missing()}, 449},
      {u"InStr", {I(0), S(u"a"), S(u"a")}, 5},
      {u"InStr", {Null(), S(u"a"), S(u"a")}, 94},
      {u"InStrRev", {S(u"a"), S(u"a"), I(0)}, 5},
      {u"Replace", {Null(), S(u"a"), S(u"b")}, 94},
      {u"Replace", {S(u"a"), S(u"a"), S(u"b"), I(0)}, 5},
      {u"Split", {S(u"a"), S(u","), I(-2)}, 5},
      {u"Split", {Null()}, 94},
      {u"Join", {S(u"abc")}, 13},
      {u"Filter", {S(u"abc"), S(u"a")}, 13},
      {u"Space", {I(-1)}, 5},
      {u"Space", {L(INT32_MAX)}, 14},
      {u"String", {I(2), S(u"")}, 5},
      {u"StrReverse", {Null()}, 94},
      {u"Asc", {S(u"")}, 5},
      {u"Asc", {Null()}, 94},
      {u"Chr", {I(256)}, 5},
      {u"ChrW", {L(65536)}, 5},
      {u"StrComp", {S(u"a"), S(u"b"), I(7)}, 5},
  });
}

}  // namespace
