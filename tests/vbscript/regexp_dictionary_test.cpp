#include <gtest/gtest.h>

#include "Dictionary.h"
#include "ObjectFactory.h"
#include "RegExp.h"
#include "automation/Error.h"
#include "automation/SafeArray.h"
#include "values_test_support.h"

using namespace automation;
using vbscript::Dictionary;
using values_test::ErrorOf;
using vbscript::RegExp;

TEST(RegExp, ReplaceWithReferencesAndFlags) {
  struct Case {
    const char16_t* pattern;
    bool global, ignoreCase;
    const char16_t* subject;
    const char16_t* replacement;
    const char16_t* expected;
  } cases[] = {
      {u"(\\w+)@(\\w+)", false, false, u"ann@x bob@y", u"$2 at $1", u"x at ann bob@y"},
      {u"(\\w+)@(\\w+)", true, false, u"ann@x bob@y", u"$2 at $1", u"x at ann y at bob"},
      {u"b", true, true, u"aBcb", u"[$&]", u"a[B]c[b]"},
      {u"b", false, false, u"abc", u"$`|$'|$$", u"aa|c|$c"},
      {u"x*", true, false, u"ab", u"-", u"-a-b-"},  // empty matches move on by one
      {u"(a)|(b)", true, false, u"ab", u"<$1$2>", u"<a><b>"},
      {u"\\u00e9", false, false, u"caf\u00e9", u"e", u"cafe"},
      {u"$", false, false, u"a\n", u"!", u"a\n!"},  // "$" is the very end, not before a final newline
      {u"a", false, false, u"bbb", u"$9", u"bbb"},
  };
  for (const Case& c : cases) {
    RegExp r;
    r.SetPattern(c.pattern);
    r.SetGlobal(c.global);
    r.SetIgnoreCase(c.ignoreCase);
    EXPECT_EQ(r.Replace(c.subject, c.replacement), c.expected) << ToUtf8(c.pattern);
  }
}

TEST(RegExp, ExecuteGivesMatchesWithSubMatches) {
  RegExp r;
  r.SetPattern(u"(\\d+)(x)?");
  r.SetGlobal(true);
  EXPECT_TRUE(r.Test(u"a12"));
  Ref<Object> matches = r.Execute(u"a12 345x");
  ASSERT_EQ(GetProperty(*matches, u"Count").ToLong(), 2);
  Variant index(1);
  Variant* args[] = {&index};
  Variant second = CallByName(*matches, u"Item", kInvokeMethod | kInvokePropertyGet, args);
  Object& m = *second.RawObject();
  EXPECT_EQ(GetProperty(m, u"Value").ToText(), u"345x");
  EXPECT_EQ(GetProperty(m, u"FirstIndex").ToLong(), 4);
  EXPECT_EQ(GetProperty(m, u"Length").ToLong(), 4);
  Ref<Object> subs = GetProperty(m, u"SubMatches").ToObject();
  EXPECT_EQ(GetProperty(*subs, u"Count").ToLong(), 2);
  Ref<Enumerator> it = matches->NewEnum();
  Variant first;
  ASSERT_TRUE(it->Next(first));
  EXPECT_EQ(first.ToText(), u"12");  // Value is the default member
  Variant unmatched(1);
  Variant* subArgs[] = {&unmatched};
  Ref<Object> firstSubs = GetProperty(*first.RawObject(), u"SubMatches").ToObject();
  EXPECT_TRUE(firstSubs->Invoke(kDispIdValue, kInvokePropertyGet, subArgs).IsEmpty());

  r.SetPattern(u"(unclosed");
  EXPECT_EQ(ErrorOf([&] { r.Test(u"x"); }), 5017);
  EXPECT_TRUE(vbscript::CreateObjectByProgId(u"vbscript.regexp"));
  EXPECT_FALSE(vbscript::CreateObjectByProgId(u"Excel.Application"));
}

TEST(Dictionary, KeysByValueInInsertionOrder) {
  Dictionary d;
  d.Add(Variant(u"b"), Variant(1));
  d.Add(Variant(int16_t{1}), Variant(2));
  d.Add(Variant(u"B"), Variant(3));  // binary comparison: another key
  EXPECT_EQ(ErrorOf([&] { d.Add(Variant(1.0), Variant(9)); }), errors::KeyAlreadyAssociated);  // 1 = 1.0
  EXPECT_TRUE(d.Exists(Variant(int32_t{1})));
  EXPECT_FALSE(d.Exists(Variant(u"1")));  // a number is not its text
  EXPECT_EQ(d.Item(Variant(u"B")).ToLong(), 3);
  EXPECT_TRUE(d.Item(Variant(u"new")).IsEmpty());  // reading a missing key adds it
  EXPECT_EQ(d.Count(), 4);
  d.ChangeKey(Variant(u"b"), Variant(u"a"));
  Variant keys = d.Keys();
  EXPECT_EQ(keys.RawArray()->At(0).ToText(), u"a");
  EXPECT_EQ(keys.RawArray()->At(3).ToText(), u"new");
  d.Remove(Variant(int16_t{1}));
  EXPECT_EQ(d.Items().RawArray()->At(1).ToLong(), 3);
  EXPECT_EQ(ErrorOf([&] { d.Remove(Variant(u"zzz")); }), 32811);
  EXPECT_EQ(ErrorOf([&] { d.SetCompareMode(1); }), errors::InvalidProcedureCall);  // not while filled
  d.RemoveAll();
  d.SetCompareMode(1);
  d.Add(Variant(u"Key"), Variant(1));
  EXPECT_TRUE(d.Exists(Variant(u"KEY")));
}
