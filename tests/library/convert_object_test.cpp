/*
 * Checks Convert as the object a script sees: its starting values, the order of its member table,
 * and reads, assignments and calls by name through Invoke. Values set by name are often read back
 * through the C++ accessors, so both routes must reach the same state. Refused assignments and
 * failed file access are checked by their Visual Basic error numbers, along with what the object
 * holds afterwards. The file methods work on a temporary folder made for the test.
 */
#include <gtest/gtest.h>

#include "KeyWordTable.h"
#include "automation/SafeArray.h"
#include "engine_test_support.h"
#include "file_test_support.h"
#include "vindral/Convert.h"

namespace vindral {
namespace {

using automation::Ref;
using automation::Text;
using automation::Variant;
using namespace vindral::testing;

TEST(ConvertObject, NewObjectHasItsInitialValues) {
  auto c = automation::MakeRef<Convert>();
  EXPECT_FALSE(c->StringInput());
  EXPECT_FALSE(c->StringOutput());
  // CodeBegin can be appended to without being set first, so its builder must exist from the
  // start, unlike input and output, which begin as Nothing.
  ASSERT_TRUE(c->CodeBegin());
  EXPECT_EQ(c->CodeBegin()->Length(), 0);
  for (const Text* text : {&c->CodeBlue(), &c->CodeGreen(), &c->CodeLine(), &c->CodeEndTag(), &c->CodeEndDoc(),
                           &c->LineBreak(), &c->FileName()})
    EXPECT_EQ(*text, u"");
  EXPECT_FALSE(c->MakeDocument());
  EXPECT_FALSE(c->Seperator());
  EXPECT_EQ(c->TabReplacement(), Text(4, u'\u00A0'));
  EXPECT_EQ(c->KeyWords().Count(), 0);
}

TEST(ConvertObject, FontIsCreatedOnFirstReadAndKept) {
  auto c = automation::MakeRef<Convert>();
  const Ref<automation::Font> first = c->Font();
  ASSERT_TRUE(first);
  EXPECT_EQ(c->Font(), first);
  c->SetFont(nullptr);
  const Ref<automation::Font> second = c->Font();
  ASSERT_TRUE(second);
  // first still holds the old font, so the new one cannot sit at the same address and the
  // comparison really shows a new object.
  EXPECT_NE(second, first);
  // By name the same: a read never gives Nothing.
  Invoke(*c, u"Font", kSet, {Variant::Nothing()});
  EXPECT_FALSE(Invoke(*c, u"font", kRead).IsNothing());
}

TEST(ConvertObject, MembersStandInInterfaceOrder) {
  // Names are compared by position, so inserting, moving or renaming a member fails here. The
  // spelling Seperator is the one scripts must use.
  const char16_t* expected[] = {
      u"StringInput", u"StringOutput", u"CodeBlue",   u"CodeGreen",      u"CodeLine",   u"CodeEndTag",
      u"CodeEndDoc",  u"LineBreak",    u"CodeBegin",  u"FileName",       u"MakeDocument", u"TabReplacement",
      u"Seperator",   u"Font",         u"GetFolderList", u"ReadFile",    u"LoadFile",   u"Convert",
      u"AddKeyWord",  u"GetFileName",  u"ValidPath",  u"RunScript",      u"InitializeCode", u"VBClipboard",
      u"Accurate",    u"CodeString",   u"LineNumbers", u"CodeLineNumber", u"PlainEscaping"};
  const auto& members = Convert::Table().Members();
  // The sizes must agree before the loop, which uses the table's count to index expected.
  ASSERT_EQ(members.size(), std::size(expected));
  for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(Text(members[i].name), expected[i]) << i;
}

TEST(ConvertObject, ScriptsReachTheMembersByName) {
  auto c = automation::MakeRef<Convert>();
  Invoke(*c, u"codeblue", kLet, {Variant(u"<b>")});
  EXPECT_EQ(c->CodeBlue(), u"<b>");
  EXPECT_EQ(Invoke(*c, u"CODEBLUE", kRead).ToText(), u"<b>");
  // Assigning by name converts to the member's type: the number 7 is stored as the text 7.
  Invoke(*c, u"TabReplacement", kLet, {Variant(int32_t{7})});
  EXPECT_EQ(c->TabReplacement(), u"7");

  // 1 becomes True, and True reads back as -1, not as the 1 that was assigned.
  Invoke(*c, u"Seperator", kLet, {Variant(int32_t{1})});
  const Variant seperator = Invoke(*c, u"Seperator", kRead);
  EXPECT_EQ(seperator.Type(), automation::VarType::Boolean);
  EXPECT_EQ(seperator.RawInteger(), -1);
  Invoke(*c, u"MakeDocument", kLet, {Variant(u"True")});
  EXPECT_TRUE(c->MakeDocument());

  // Convert.CodeBegin.Append "..."
  const Variant codeBegin = Invoke(*c, u"CodeBegin", kRead);
  ASSERT_TRUE(codeBegin.IsObject());
  // The read gives the builder itself rather than a copy, so the appended text is seen through c
  // as well.
  Invoke(*codeBegin.RawObject(), u"Append", kCall, {Variant(u"<html>")});
  EXPECT_EQ(c->CodeBegin()->ToString(), u"<html>");

  // AddKeyWord "Get", "Property", 3: the extra arguments arrive as one array.
  Invoke(*c, u"addkeyword", kCall, {Variant(u"Dim")});
  Invoke(*c, u"AddKeyWord", kCall, {Variant(u"GET"), Variant(u"Property"), Variant(int32_t{3})});
  ASSERT_EQ(c->KeyWords().Count(), 2);
  // A keyword added without extra arguments has an Empty Only, while one with them has an array in
  // the order given. Keywords are stored in lower case, GET as get.
  EXPECT_TRUE(c->KeyWords().Entry(0).Only.IsEmpty());
  EXPECT_EQ(c->KeyWords().Entry(1).KeyWord, u"get");
  const automation::SafeArray* only = c->KeyWords().Entry(1).Only.RawArray();
  ASSERT_NE(only, nullptr);
  ASSERT_EQ(only->Size(), 2u);
  EXPECT_EQ(only->Data()[0].ToText(), u"Property");
  EXPECT_EQ(only->Data()[1].ToLong(), 3);
  // The keyword itself is required, so a call without arguments is error 450.
  EXPECT_EQ(ErrorOf([&] { Invoke(*c, u"AddKeyWord", kCall); }), 450);

  auto input = automation::MakeRef<StringBuilder>();
  input->Append(u"Dim a");
  Invoke(*c, u"StringInput", kSet, {Variant(input.get())});
  EXPECT_EQ(c->StringInput(), input);
  const Variant result = Invoke(*c, u"Convert", kCall);
  EXPECT_EQ(result.Type(), automation::VarType::Long);
  EXPECT_EQ(result.RawLong(), 0);
  // The prologue comes from CodeBegin and the mark before Dim from CodeBlue, both set by name
  // above. CodeEndTag is still empty, so nothing closes the mark.
  EXPECT_EQ(c->StringOutput()->ToString(), u"<html><b>Dim a");
}

TEST(ConvertObject, ObjectMembersTakeOnlyTheirKindOfObject) {
  auto c = automation::MakeRef<Convert>();
  Invoke(*c, u"StringOutput", kSet, {Variant(automation::MakeRef<StringBuilder>().get())});
  EXPECT_TRUE(c->StringOutput());
  Invoke(*c, u"StringOutput", kSet, {Variant::Nothing()});
  EXPECT_FALSE(c->StringOutput());
  EXPECT_TRUE(Invoke(*c, u"StringOutput", kRead).IsNothing());
  // An object of the wrong class is a type mismatch, 13. A value that is no object gives 424, and
  // assigning without Set gives 438.
  EXPECT_EQ(ErrorOf([&] { Invoke(*c, u"CodeBegin", kSet, {Variant(c->Font().get())}); }), 13);
  EXPECT_EQ(ErrorOf([&] { Invoke(*c, u"Font", kSet, {Variant(c->CodeBegin().get())}); }), 13);
  EXPECT_EQ(ErrorOf([&] { Invoke(*c, u"StringInput", kSet, {Variant(int32_t{1})}); }), 424);
  EXPECT_EQ(ErrorOf([&] { Invoke(*c, u"StringInput", kLet, {Variant(u"text")}); }), 438);
  // The refused assignment left the old builder in place.
  EXPECT_TRUE(c->CodeBegin());
}

TEST(ConvertObject, FileMembersUseTheFileLayer) {
  testing_files::TempFolder folder;
  // The single byte E9 must come back as U+00E9, which a reading as UTF-8 would not give.
  folder.Write("a.vbs", "Dim \xE9");
  folder.Write("b.txt", "");
  auto c = automation::MakeRef<Convert>();

  c->LoadFile(folder.Path("a.vbs"));
  EXPECT_EQ(c->StringInput()->ToString(), u"Dim \u00E9");
  // A failed load leaves a new, empty input; reading creates no file.
  struct Missing {
    const char* name;
    int32_t number;
  };
  // A missing folder is error 76, a missing file in an existing folder 53.
  for (const Missing& m : {Missing{"missing/x.bas", 76}, Missing{"x.bas", 53}}) {
    // A successful load comes first, so each failing case starts from an input with text in it.
    // loaded keeps that builder alive for the comparison below.
    c->LoadFile(folder.Path("a.vbs"));
    const Ref<StringBuilder> loaded = c->StringInput();
    EXPECT_EQ(ErrorOf([&] { c->LoadFile(folder.Path(m.name)); }), m.number) << m.name;
    ASSERT_TRUE(c->StringInput());
    EXPECT_NE(c->StringInput(), loaded);
    EXPECT_EQ(c->StringInput()->Length(), 0);
    EXPECT_EQ(ErrorOf([&] { Invoke(*c, u"ReadFile", kCall, {Variant(folder.Path(m.name))}); }), m.number);
  }
  EXPECT_EQ(folder.EntryCount(), 2u);

  EXPECT_EQ(c->ReadFile(folder.Path("a.vbs")), u"Dim \u00E9");
  // The list holds bare file names, counted from 1, and the pattern leaves out b.txt.
  const Ref<automation::Collection> list = c->GetFolderList(folder.Path(""), u"*.vbs");
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Item(Variant(int32_t{1})).ToText(), u"a.vbs");

  // Without a second argument the name is what follows the last backslash. With a point it is what
  // follows the last point, so file.tar.bas gives bas and not tar.bas.
  EXPECT_EQ(Invoke(*c, u"GetFileName", kCall, {Variant(u"C:\\dir\\file.bas")}).ToText(), u"file.bas");
  EXPECT_EQ(Invoke(*c, u"GetFileName", kCall, {Variant(u"file.tar.bas"), Variant(u".")}).ToText(), u"bas");
  EXPECT_EQ(ErrorOf([&] { c->GetFileName(Variant::Null()); }), 94);
  EXPECT_EQ(Invoke(*c, u"ValidPath", kCall, {Variant(u"C:\\dir")}).ToText(), u"C:\\dir\\");
}

}  // namespace
}  // namespace vindral
