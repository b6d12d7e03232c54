#include <gtest/gtest.h>

#include "automation/Collection.h"
#include "automation/Error.h"
#include "automation/TextCase.h"

using namespace automation;

TEST(TextCase, MapsAllOfUnicodeWithoutChangingLength) {
  EXPECT_EQ(ToLower(u"DIM Ä Ω ＡＢ"), u"dim ä ω ａｂ");
  EXPECT_EQ(ToUpper(u"straße"), u"STRAßE");  // no one-to-many mappings: positions stay valid
  EXPECT_EQ(ToLower(u"\U00010400"), u"\U00010428");  // Deseret, outside the BMP
  Text lone = u"A\xD800Z";
  LowerInPlace(lone);
  EXPECT_EQ(lone, Text(u"a\xD800z"));
}

TEST(TextCase, LoweringCanKeepEveryCodeFrom128UpOutOfAscii) {
  struct Case {
    Text text, expected;
  };
  const Case cases[] = {
      {u"\u212AEY", u"\u212Aey"},  // KELVIN SIGN, which LowerInPlace makes "k"
      {u"\u0130TEM", u"\u0130tem"},  // CAPITAL I WITH DOT ABOVE, which it makes "i"
      {u"DIM \u00C4 \u03A9 \uFF21", u"dim \u00E4 \u03C9 \uFF41"},
      {u"\U00010400", u"\U00010428"},
  };
  for (const Case& c : cases) {
    Text text = c.text;
    LowerInPlaceKeepingAsciiApart(text);
    EXPECT_EQ(text, c.expected) << ToUtf8(c.text);
  }
  EXPECT_EQ(ToLower(u"\u212A"), u"k");
}

TEST(TextCase, ComparesAndFindsIgnoringCase) {
  EXPECT_TRUE(EqualsNoCase(u"Property", u"pROPERTY"));
  EXPECT_TRUE(EqualsNoCase(u"ÉCOLE", u"école"));
  EXPECT_FALSE(EqualsNoCase(u"abc", u"abd"));
  EXPECT_LT(CompareNoCase(u"apple", u"Banana"), 0);
  EXPECT_GT(CompareBinary(u"apple", u"Banana"), 0);
  EXPECT_EQ(FindNoCase(u"abcABC", u"CA"), 2u);
  EXPECT_EQ(FindNoCase(u"xΣy", u"σ"), 1u);
  EXPECT_EQ(FindNoCase(u"abc", u"c", 3), TextView::npos);
  EXPECT_EQ(FindNoCase(u"abc", u""), 0u);
  EXPECT_EQ(FindLastNoCase(u"a.b.C", u"c"), 4u);
  EXPECT_EQ(FindLastNoCase(u"ab", u"abc"), TextView::npos);
}

TEST(Collection, AddsByPositionAndKey) {
  Collection c;
  c.Add(Variant(u"a"));
  c.Add(Variant(u"b"), Variant(u"KeyB"));
  c.Add(Variant(u"first"), Variant::Missing(), Variant(1));
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.Item(Variant(1)).RawText(), u"first");
  EXPECT_EQ(c.Item(Variant(u"keyb")).RawText(), u"b");
  try {
    c.Add(Variant(u"x"), Variant(u"KEYB"));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), errors::KeyAlreadyAssociated);
  }
  try {
    c.Item(Variant(4));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), errors::SubscriptOutOfRange);
  }
  Ref<Collection> ref(new Collection);
  ref->Add(Variant(1));
  ref->Add(Variant(2));
  Ref<Enumerator> it = ref->NewEnum();
  Variant v;
  int sum = 0;
  while (it->Next(v)) sum += v.ToLong();
  EXPECT_EQ(sum, 3);
  EXPECT_EQ(GetProperty(*ref, u"count").ToLong(), 2);
}
