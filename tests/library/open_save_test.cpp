// The file dialog wrapper against a fake dialog: what the dialog is handed and what File becomes.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "automation/Error.h"
#include "automation/Object.h"
#include "vindral/Library.h"
#include "vindral/OpenSave.h"

namespace {

using automation::Text;
using vindral::FileDialogAnswer;
using vindral::FileDialogKind;
using vindral::OpenFileName;
using vindral::OpenSave;

// Records every record it is shown and answers from a queue (nullopt: cancelled).
class FakeDialog : public vindral::FileDialogBackend {
 public:
  // An empty queue answers like a cancel, so a test that only looks at the record it handed over
  // needs no answer queued.
  std::optional<FileDialogAnswer> Show(FileDialogKind kind, const OpenFileName& record) override {
    kinds.push_back(kind);
    // The record is copied before the answer is chosen, so it shows what the dialog was handed and
    // nothing the wrapper stored afterwards.
    seen.push_back(record);
    if (answers.empty()) return std::nullopt;
    std::optional<FileDialogAnswer> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  std::vector<std::optional<FileDialogAnswer>> answers;
  std::vector<FileDialogKind> kinds;
  std::vector<OpenFileName> seen;
};

// GoogleTest builds a new fixture for each test, so the queue and the recorded dialogs start out
// empty and indexes into them count from the test's first dialog.
class OpenSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { vindral::SetFileDialogBackend(dialog_); }
  // The backend is set through a free function and outlives the fixture, so it is taken out again
  // to keep later tests from reaching this fake.
  void TearDown() override { vindral::SetFileDialogBackend(nullptr); }

  void Answer(Text file, int32_t filterIndex = 1) { dialog_->answers.push_back(FileDialogAnswer{std::move(file), filterIndex}); }
  void Cancel() { dialog_->answers.push_back(std::nullopt); }
  // Needs at least one dialog shown. The reference points into the vector, so the next dialog may
  // invalidate it; read it before opening another.
  const OpenFileName& LastSeen() const { return dialog_->seen.back(); }

  std::shared_ptr<FakeDialog> dialog_ = std::make_shared<FakeDialog>();
  automation::Ref<OpenSave> dialogs_ = automation::MakeRef<OpenSave>();
};

// Gives 0 when the call throws nothing. Only automation::Error is caught; another exception type
// passes through and fails the test.
int ErrorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

const Text kVbFilter = Text(u"All VB files\0*.frm;*.bas\0Form files (.frm)\0*.frm", 46);

TEST_F(OpenSaveTest, NewObjectHasTheDefaults) {
  EXPECT_EQ(dialogs_->MaxFile(), 255);
  EXPECT_EQ(dialogs_->Flags(), 0);
  EXPECT_EQ(dialogs_->Filter(), u"");
  EXPECT_EQ(dialogs_->File(), u"");
}

// No answers are queued, so all three dialogs are cancelled; the folder set once still has to
// reach both the open and the save dialog.
TEST_F(OpenSaveTest, DialogsStartInTheGivenFolderOrTheLibrarysOwn) {
  dialogs_->SetInitialFolder(u"/home/user/src");
  dialogs_->OpenFile(0, u"Open file");
  dialogs_->SaveFile(0, u"Save file");
  dialogs_->SetInitialFolder(u"");
  dialogs_->OpenFile(0, u"Open file");
  // Stops the test here if a dialog is missing, since the indexing below would run past the end.
  ASSERT_EQ(dialog_->seen.size(), 3u);
  EXPECT_EQ(dialog_->seen[0].lpstrInitialDir, u"/home/user/src");
  EXPECT_EQ(dialog_->seen[1].lpstrInitialDir, u"/home/user/src");
  EXPECT_EQ(dialog_->seen[2].lpstrInitialDir, vindral::LibraryFolder());
}

TEST_F(OpenSaveTest, OpenDialogIsHandedTheFilledRecord) {
  dialogs_->SetFilter(kVbFilter);
  dialogs_->SetFlags(vindral::OFN_FILEMUSTEXIST | vindral::OFN_HIDEREADONLY);
  Answer(u"/src/Form1.frm");
  dialogs_->OpenFile(4711, u"Open file");

  ASSERT_EQ(dialog_->seen.size(), 1u);
  EXPECT_EQ(dialog_->kinds[0], FileDialogKind::Open);
  const OpenFileName& record = LastSeen();
  EXPECT_EQ(record.lStructSize, 76);
  EXPECT_EQ(record.hwndOwner, 4711);
  EXPECT_NE(record.hInstance, 0);
  EXPECT_EQ(record.lpstrFilter, kVbFilter);
  // The buffer goes in as spaces, one fewer than MaxFile: 255 - 1 = 254, which leaves room for the
  // terminator.
  EXPECT_EQ(record.lpstrFile, Text(254, u' '));
  EXPECT_EQ(record.nMaxFile, 255);
  EXPECT_EQ(record.lpstrFileTitle, Text(254, u' '));
  EXPECT_EQ(record.nMaxFileTitle, 255);
  EXPECT_EQ(record.lpstrInitialDir, vindral::LibraryFolder());
  EXPECT_EQ(record.lpstrTitle, u"Open file");
  EXPECT_EQ(record.Flags, vindral::OFN_FILEMUSTEXIST | vindral::OFN_HIDEREADONLY);
  // The answer's filter index of 1 comes back only after this record was copied, so the first
  // dialog still shows 0.
  EXPECT_EQ(record.nFilterIndex, 0);
  // These optional fields must be absent, which is different from being present with an empty
  // text.
  EXPECT_FALSE(record.lpstrCustomFilter.has_value());
  EXPECT_FALSE(record.lpstrDefExt.has_value());
  EXPECT_FALSE(record.lpTemplateName.has_value());
  EXPECT_EQ(record.nMaxCustFilter, 0);
  EXPECT_EQ(record.lCustData, 0);
  EXPECT_EQ(record.lpfnHook, 0);

  EXPECT_EQ(dialogs_->File(), u"/src/Form1.frm");
  EXPECT_EQ(dialogs_->Flags(), vindral::OFN_FILEMUSTEXIST | vindral::OFN_HIDEREADONLY);
  EXPECT_EQ(dialogs_->Filter(), kVbFilter);
}

TEST_F(OpenSaveTest, SaveDialogUsesItsOwnRecord) {
  Answer(u"/out/page.htm");
  dialogs_->SaveFile(1, u"Save as");
  EXPECT_EQ(dialog_->kinds.at(0), FileDialogKind::Save);
  EXPECT_EQ(dialogs_->File(), u"/out/page.htm");
  EXPECT_EQ(dialogs_->SaveRecord().lpstrTitle, u"Save as");
  // Filling a record puts 76 into lStructSize, so 0 means that SaveFile never wrote to the open
  // record.
  EXPECT_EQ(dialogs_->OpenRecord().lStructSize, 0);  // untouched
}

TEST_F(OpenSaveTest, FilterIndexIsRememberedPerRecord) {
  Answer(u"/a.bas", 2);
  dialogs_->OpenFile(0, u"Open");
  Answer(u"/b.htm", 3);
  dialogs_->SaveFile(0, u"Save");
  EXPECT_EQ(dialog_->seen[1].nFilterIndex, 0);  // the save dialog starts at the first filter

  // A remembered index becomes visible only in the next dialog of the same kind: the 2 from the
  // first open appears in seen[2], the 3 from the first save in seen[3].
  Cancel();
  dialogs_->OpenFile(0, u"Open");
  EXPECT_EQ(dialog_->seen[2].nFilterIndex, 2);
  Cancel();
  dialogs_->SaveFile(0, u"Save");
  EXPECT_EQ(dialog_->seen[3].nFilterIndex, 3);
  // A cancelled dialog leaves the remembered filter alone.
  Cancel();
  dialogs_->OpenFile(0, u"Open");
  EXPECT_EQ(dialog_->seen[4].nFilterIndex, 2);
}

TEST_F(OpenSaveTest, FiltersReachTheDialogUntranslated) {
  dialogs_->OpenFile(0, u"Open");
  EXPECT_FALSE(LastSeen().lpstrFilter.has_value());  // never set: no file types

  // The bars must arrive as bars; nothing turns them into the zeros that separate the parts in
  // other filters.
  dialogs_->SetFilter(u"VB files|*.frm;*.bas|All|*.*");
  dialogs_->OpenFile(0, u"Open");
  EXPECT_EQ(LastSeen().lpstrFilter, Text(u"VB files|*.frm;*.bas|All|*.*"));
}

TEST_F(OpenSaveTest, CancelEmptiesFileAndFileNeverPrefillsTheDialog) {
  // A name set by hand must not reach the dialog: the buffer below is still 254 spaces.
  dialogs_->SetFile(u"/typed/before.frm");
  Cancel();
  dialogs_->OpenFile(0, u"Open");
  EXPECT_EQ(LastSeen().lpstrFile, Text(254, u' '));
  EXPECT_EQ(dialogs_->File(), u"");

  // Picks a name first, so that the cancel after it has a real answer to clear and not just a
  // value set by hand.
  Answer(u"/x.frm");
  dialogs_->OpenFile(0, u"Open");
  Cancel();
  dialogs_->OpenFile(0, u"Open");
  EXPECT_EQ(dialogs_->File(), u"");
}

TEST_F(OpenSaveTest, WithoutAnInstalledDialogEveryCallFailsLikeACancel) {
  vindral::SetFileDialogBackend(nullptr);
  dialogs_->SetFile(u"/old");
  dialogs_->OpenFile(0, u"Open");
  EXPECT_EQ(dialogs_->File(), u"");
}

TEST_F(OpenSaveTest, MaxFileOutOfRangeFailsBeforeAnyDialog) {
  struct Case {
    int32_t maxFile;
    int expected;
  };
  // The fill length is MaxFile - 1: 0 and -2 give the negative lengths -1 and -3, while INT32_MIN
  // - 1 does not fit in an int32_t and has its own error number.
  for (const Case c : {Case{0, 5}, Case{-2, 5}, Case{INT32_MIN, 6}}) {
    SCOPED_TRACE(c.maxFile);
    // Set again in each round: a cancel would empty File, so finding this value afterwards shows
    // that the call failed before it touched File.
    dialogs_->SetFile(u"/kept");
    dialogs_->SetMaxFile(c.maxFile);
    EXPECT_EQ(ErrorNumberOf([&] { dialogs_->OpenFile(0, u"Open"); }), c.expected);
    EXPECT_EQ(ErrorNumberOf([&] { dialogs_->SaveFile(0, u"Save"); }), c.expected);
    EXPECT_TRUE(dialog_->seen.empty());
    EXPECT_EQ(dialogs_->File(), u"/kept");
  }
}

TEST_F(OpenSaveTest, NameMustFitTheBufferWithItsTerminator) {
  struct Case {
    int32_t maxFile;
    Text answer;
    Text file;
  };
  const Case cases[] = {
      {1, u"a", u""},                  // the buffer holds only its terminator
      {10, u"/12345678", u"/12345678"},  // nine characters and the zero fill ten bytes
      {10, u"/123456789", u""},          // one more fails like a cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxFile);
    dialogs_->SetMaxFile(c.maxFile);
    Answer(c.answer);
    // The object is reused across the cases, so the third also shows that a name too long clears
    // the /12345678 left by the second.
    dialogs_->OpenFile(0, u"Open");
    // Every case has a MaxFile of at least 1, so the cast never sees a negative number; with 1 the
    // fill is empty.
    EXPECT_EQ(LastSeen().lpstrFile, Text(static_cast<size_t>(c.maxFile - 1), u' '));
    EXPECT_EQ(LastSeen().nMaxFile, c.maxFile);
    EXPECT_EQ(LastSeen().nMaxFileTitle, c.maxFile);  // never more than the buffer
    EXPECT_EQ(dialogs_->File(), c.file);
  }
}

TEST_F(OpenSaveTest, FileIsTheAnswerTrimmed) {
  struct Case {
    Text answer;
    Text file;
  };
  // In the first case the two leading spaces go and the two trailing ones stay. In the second, 17
  // units become 16: the last zero goes, while those between the folder and the names stay.
  const Case cases[] = {
      // The spaces that fill the buffer go; the zero after the answer protects its own.
      {u"  /spaced name.frm  ", u"/spaced name.frm  "},
      {Text(u"/src\0a.frm\0b.bas\0", 17), Text(u"/src\0a.frm\0b.bas", 16)},  // several files
  };
  for (const Case& c : cases) {
    Answer(c.answer);
    dialogs_->OpenFile(0, u"Open");
    EXPECT_EQ(dialogs_->File(), c.file);
  }
}

TEST_F(OpenSaveTest, MembersArePublishedByName) {
  Answer(u"/picked.frm", 2);
  // Set as "filter" and read back below as "Filter", so names match whatever their case. The
  // length of 5 is given because the text would otherwise end at its zero.
  automation::LetProperty(*dialogs_, u"filter", Text(u"A\0*.a", 5));
  automation::LetProperty(*dialogs_, u"MaxFile", int32_t{100});
  automation::LetProperty(*dialogs_, u"Flags", int32_t{vindral::OFN_ALLOWMULTISELECT});
  // Arguments go by position: the owner window first, then the title.
  std::vector<automation::Variant> args = {int32_t{7}, Text(u"Pick")};
  automation::CallMethod(*dialogs_, u"OpenFile", args);
  EXPECT_EQ(LastSeen().hwndOwner, 7);
  EXPECT_EQ(LastSeen().lpstrTitle, u"Pick");
  EXPECT_EQ(LastSeen().nMaxFile, 100);
  EXPECT_EQ(LastSeen().Flags, vindral::OFN_ALLOWMULTISELECT);
  EXPECT_EQ(automation::GetProperty(*dialogs_, u"File").ToText(), u"/picked.frm");
  EXPECT_EQ(automation::GetProperty(*dialogs_, u"Filter").ToText(), Text(u"A\0*.a", 5));

  automation::LetProperty(*dialogs_, u"MaxFile", int32_t{0});
  // The error raised inside SaveFile must come through the call by name with its number unchanged.
  EXPECT_EQ(ErrorNumberOf([&] { automation::CallMethod(*dialogs_, u"SaveFile", args); }), 5);
}

TEST(OfnFlagsTest, MembersInTypeLibraryOrderWithThePlatformsCoincidences) {
  const auto members = vindral::OfnFlagsMembers();
  ASSERT_EQ(members.size(), 24u);
  EXPECT_EQ(Text(members.front().name), u"OFN_ALLOWMULTISELECT");
  EXPECT_EQ(Text(members.back().name), u"OFN_SHOWHELP");
  // Some flags share a value, so a number alone does not tell which name was meant.
  EXPECT_EQ(vindral::OFN_SHAREFALLTHROUGH, vindral::OFN_OVERWRITEPROMPT);
  EXPECT_EQ(vindral::OFN_SHARENOWARN, vindral::OFN_READONLY);
  EXPECT_EQ(vindral::OFN_SHAREWARN, 0);
  // Strictly less, so the names are sorted and none appears twice.
  for (size_t i = 1; i < members.size(); ++i) EXPECT_LT(Text(members[i - 1].name), Text(members[i].name));
}

}  // namespace
