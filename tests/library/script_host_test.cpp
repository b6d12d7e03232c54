#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FileHelpers.h"
#include "KeyWordTable.h"
#include "ScriptHost.h"
#include "automation/Error.h"
#include "engine_test_support.h"
#include "file_test_support.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"

using namespace vindral;
using automation::Error;
using automation::Ref;
using automation::Text;
using vindral::testing::ErrorOf;
namespace fs = std::filesystem;

namespace {

// A library folder of its own for each test: Resources/ with a keywords script.
class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("codetint-host-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Resources");
  }
  void TearDown() override { fs::remove_all(root_); }

  void WriteKeywords(const std::string& code) { std::ofstream(root_ / "Resources" / "Keywords.vbs") << code; }
  Text Folder() const { return files::ValidPath(automation::FromUtf8(root_.string())); }
  Ref<Convert> Create() { return CreateConvertIn(Folder()); }

  fs::path root_;
};

}  // namespace

TEST_F(ScriptHostTest, CreationRunsTheKeywordsScriptThenSetsTheTabReplacement) {
  WriteKeywords(
      "Convert.AddKeyWord \"Dim\"\r\n"
      "Convert.AddKeyWord \"Get\", \"Property\"\r\n"
      "Convert.TabReplacement = \"xx\"\r\n"
      "Convert.CodeBegin.Append \"from keywords\"\r\n");
  Ref<Convert> c = Create();
  EXPECT_EQ(c->KeyWords().Count(), 2);
  EXPECT_EQ(c->TabReplacement(), Text(4, u'\u00A0'));
  ASSERT_TRUE(c->CodeBegin());
  EXPECT_EQ(c->CodeBegin()->ToString(), u"from keywords");
  EXPECT_FALSE(c->StringInput());
  EXPECT_FALSE(c->StringOutput());
}

TEST_F(ScriptHostTest, CreationFailures) {
  // A missing keywords script fails the creation with "File not found", naming the script as the
  // system spells its path, and leaves the folder as it was.
  try {
    Create();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), automation::errors::FileNotFound);
    EXPECT_NE(automation::ToUtf8(e.Description()).find("/Resources/Keywords.vbs"), std::string::npos)
        << automation::ToUtf8(e.Description());
    EXPECT_EQ(e.Description().find(u'\\'), Text::npos) << automation::ToUtf8(e.Description());
  }
  EXPECT_TRUE(fs::is_empty(root_ / "Resources"));

  // An empty one gives an empty table.
  WriteKeywords("");
  EXPECT_EQ(Create()->KeyWords().Count(), 0);

  // A faulty keywords script fails the creation, naming the script and the line.
  WriteKeywords("Convert.AddKeyWord \"Dim\"\r\nConvert.AddKeyWord (\r\n");
  try {
    Create();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1023);  // "Expected expression": a syntax error, so nothing ran
    EXPECT_EQ(e.Line(), 2);
    EXPECT_NE(automation::ToUtf8(e.File()).find("Keywords.vbs"), std::string::npos);
  }

  fs::remove_all(root_ / "Resources");
  EXPECT_EQ(ErrorOf([&] { Create(); }), automation::errors::PathNotFound);
}

TEST_F(ScriptHostTest, EachRunHasItsOwnEngineAndAFreshPrologue) {
  WriteKeywords("Convert.AddKeyWord \"Dim\"\r\n");
  Ref<Convert> c = Create();
  const Text script =
      u"Dim counter\r\ncounter = counter + 1\r\n"
      u"Convert.CodeBegin.Append \"<run \" & counter & \">\"\r\n"
      u"Convert.AddKeyWord \"Sub\"\r\n";
  c->RunScript(script);
  c->RunScript(script);
  // The script variable starts anew each run; the prologue holds only the last run's text.
  EXPECT_EQ(c->CodeBegin()->ToString(), u"<run 1>");
  EXPECT_EQ(c->KeyWords().Count(), 3);  // keywords registered by a script add up

  // Members a script does not set keep what earlier scripts left.
  c->RunScript(u"Convert.CodeGreen = \"[C]\"\r\nConvert.LineBreak = \"[BR]\"");
  c->RunScript(u"Convert.CodeBlue = \"[K]\"");
  EXPECT_EQ(c->CodeBlue(), u"[K]");
  EXPECT_EQ(c->CodeGreen(), u"[C]");
  EXPECT_EQ(c->LineBreak(), u"[BR]");
  EXPECT_EQ(c->CodeBegin()->ToString(), u"");

  // Without "Convert." a name is the script's own, not the object's member.
  c->RunScript(u"CodeBlue = \"lost\"");
  EXPECT_EQ(c->CodeBlue(), u"[K]");
}

TEST_F(ScriptHostTest, ARunTimeErrorKeepsWhatRanBeforeIt) {
  WriteKeywords("Convert.AddKeyWord \"Dim\"\r\n");
  Ref<Convert> c = Create();
  try {
    c->RunScript(u"Convert.CodeBlue = \"one\"\r\nConvert.CodeGreen = \"two\"\r\nConvert.NoSuchMember = 3\r\n"
                 u"Convert.CodeEndTag = \"four\"");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), automation::errors::ObjectDoesNotSupportMember);
    EXPECT_EQ(e.Line(), 3);
  }
  EXPECT_EQ(c->CodeBlue(), u"one");
  EXPECT_EQ(c->CodeGreen(), u"two");
  EXPECT_EQ(c->CodeEndTag(), u"");
}

TEST_F(ScriptHostTest, InitializeCodeReadsFromTheScriptsFolder) {
  // The user's scripts folder, here inside the test's folder, is searched before the shipped one.
  const testing_files::EnvironmentScope dataHome("XDG_DATA_HOME", (root_ / "data").string());
  const fs::path scripts = root_ / "data" / "codetint" / "Scripts";
  fs::create_directories(scripts);
  std::ofstream(scripts / "Markup.vbs") << "Convert.CodeBlue = \"<b>\"\r\nConvert.CodeBegin.Append \"start\"\r\n";
  WriteKeywords("Convert.AddKeyWord \"Dim\"\r\n");
  Ref<Convert> c = Create();
  c->InitializeCode(u"Markup.vbs");
  EXPECT_EQ(c->CodeBlue(), u"<b>");
  EXPECT_EQ(c->CodeBegin()->ToString(), u"start");

  // A name with a folder part does not lead into other folders.
  std::ofstream(root_ / "Elsewhere.vbs") << "Convert.CodeBlue = \"<i>\"\r\n";
  const Text relative = automation::FromUtf8(fs::relative(root_, scripts).string()) + u"/";
  EXPECT_EQ(ErrorOf([&] { c->InitializeCode(relative + u"Elsewhere.vbs"); }), automation::errors::BadFileNameOrNumber);
  EXPECT_EQ(c->CodeBlue(), u"<b>");

  // A missing script is "File not found": nothing runs, the object keeps its prologue and
  // markup, and no file is left behind in either folder.
  EXPECT_EQ(ErrorOf([&] { c->InitializeCode(u"Missing.vbs"); }), automation::errors::FileNotFound);
  EXPECT_EQ(c->CodeBlue(), u"<b>");
  EXPECT_EQ(c->CodeBegin()->ToString(), u"start");
  EXPECT_FALSE(fs::exists(scripts / "Missing.vbs"));
  EXPECT_FALSE(fs::exists(fs::path(files::NativePath(LibraryFolder())) / "Scripts" / "Missing.vbs"));

  // A script error names the script file.
  std::ofstream(scripts / "Broken.vbs") << "Convert.CodeBlue = 1 / 0\r\n";
  try {
    c->InitializeCode(u"Broken.vbs");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), automation::errors::DivisionByZero);
    EXPECT_EQ(e.Line(), 1);
    EXPECT_NE(automation::ToUtf8(e.File()).find("Broken.vbs"), std::string::npos);
  }
}

// A conversion script that does not know the opt-in members converts as before, whichever
// script ran earlier; the others keep what earlier scripts set.
TEST_F(ScriptHostTest, ConversionScriptsStartWithTheOptInMembersOff) {
  // The scripts lie in the user's scripts folder, here inside the test's folder.
  const testing_files::EnvironmentScope dataHome("XDG_DATA_HOME", (root_ / "data").string());
  const fs::path scripts = root_ / "data" / "codetint" / "Scripts";
  fs::create_directories(scripts);
  std::ofstream(scripts / "Accurate.vbs") << "Convert.Accurate = True\r\nConvert.CodeString = \"<s>\"\r\n"
                                             "Convert.LineNumbers = True\r\nConvert.CodeLineNumber = \"<n>\"\r\n"
                                             "Convert.PlainEscaping = True\r\nConvert.CodeBlue = \"<b>\"\r\n";
  std::ofstream(scripts / "Plain.vbs") << "Convert.CodeGreen = \"<i>\"\r\n";
  WriteKeywords("");
  Ref<Convert> c = Create();
  c->InitializeCode(u"Accurate.vbs");
  EXPECT_TRUE(c->Accurate() && c->LineNumbers() && c->PlainEscaping());
  c->InitializeCode(u"Plain.vbs");
  EXPECT_FALSE(c->Accurate() || c->LineNumbers() || c->PlainEscaping());
  EXPECT_EQ(c->CodeString(), u"");
  EXPECT_EQ(c->CodeLineNumber(), u"");
  EXPECT_EQ(c->CodeBlue(), u"<b>");
}

TEST_F(ScriptHostTest, ClipboardObjectTalksToTheInstalledBackend) {
  WriteKeywords("");
  Ref<Convert> c = Create();
  c->RunScript(u"Convert.VBClipboard.SetText \"copied\"\r\nConvert.CodeBlue = Convert.VBClipboard.GetText");
  EXPECT_EQ(c->CodeBlue(), u"copied");

  struct Recorder : ClipboardBackend {
    Text text;
    void Clear() override { text.clear(); }
    Text GetText() override { return text; }
    void SetText(const Text& t) override { text = u"[" + t + u"]"; }
    bool HasText() override { return !text.empty(); }
  };
  auto recorder = std::make_shared<Recorder>();
  SetClipboardBackend(recorder);
  c->RunScript(u"Convert.VBClipboard.SetText \"x\"\r\nConvert.Seperator = Convert.VBClipboard.GetFormat(1)");
  SetClipboardBackend(nullptr);
  EXPECT_EQ(recorder->text, u"[x]");
  EXPECT_TRUE(c->Seperator());
}
