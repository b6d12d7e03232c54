// The shipped and the user's scripts folders: what is listed, which file a name means, and which
// names are refused. Every test moves the user's folder into a scratch folder of its own.
#include <gtest/gtest.h>

#include "FileHelpers.h"
#include "automation/Error.h"
#include "engine_test_support.h"
#include "file_test_support.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"
#include "vindral/ScriptFolders.h"

using namespace vindral;
using automation::Text;
using testing_files::EnvironmentScope;
using testing_files::TempFolder;
namespace fs = std::filesystem;

namespace {

std::string Native(const Text& folder) { return files::NativePath(folder); }

class ScriptFoldersTest : public ::testing::Test {
 protected:
  ScriptFoldersTest() : dataHome_("XDG_DATA_HOME", scratch_.Native("data")) {}

  fs::path UserFolder() const { return scratch_.path() / "data" / "codetint" / "Scripts"; }
  fs::path ShippedFolder() const { return scratch_.path() / "shipped" / "Scripts"; }
  static void Write(const fs::path& file, const std::string& code) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << code;
  }
  std::vector<std::pair<std::string, bool>> List() const {
    std::vector<std::pair<std::string, bool>> names;
    const Text shipped = files::ValidPath(automation::FromUtf8(ShippedFolder().string()));
    for (const ScriptEntry& script : ListConversionScripts(shipped, UserScriptsFolder()))
      names.emplace_back(automation::ToUtf8(script.name), script.user);
    return names;
  }

  TempFolder scratch_;
  EnvironmentScope dataHome_;
};

}  // namespace

TEST_F(ScriptFoldersTest, UserFolderFollowsTheXdgRules) {
  struct Case {
    const char* what;
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::string expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", "/x/data", "/home/u", "/x/data/codetint/Scripts/"},
      {"XDG_DATA_HOME empty", "", "/home/u", "/home/u/.local/share/codetint/Scripts/"},
      {"XDG_DATA_HOME unset", std::nullopt, "/home/u", "/home/u/.local/share/codetint/Scripts/"},
      {"XDG_DATA_HOME relative is ignored", "data", "/home/u", "/home/u/.local/share/codetint/Scripts/"},
  };
  for (const Case& c : cases) {
    EnvironmentScope dataHome("XDG_DATA_HOME", c.dataHome);
    EnvironmentScope home("HOME", c.home);
    EXPECT_EQ(Native(UserScriptsFolder()), c.expected) << c.what;
  }
}

TEST_F(ScriptFoldersTest, ListsBothFoldersAndTheUsersScriptWins) {
  Write(ShippedFolder() / "HTML.vbs", "");
  Write(ShippedFolder() / "BBCode.vbs", "");
  Write(ShippedFolder() / "readme.txt", "");
  Write(UserFolder() / "HTML.vbs", "");
  Write(UserFolder() / "html.vbs", "");  // another file on this system: names are compared exactly
  Write(UserFolder() / "aMine.vbs", "");
  fs::create_directories(UserFolder() / "Folder.vbs");
  const std::vector<std::pair<std::string, bool>> expected = {
      {"aMine.vbs", true}, {"BBCode.vbs", false}, {"HTML.vbs", true}, {"html.vbs", true}};
  EXPECT_EQ(List(), expected);

  // Either folder may be missing; listing creates neither.
  fs::remove_all(scratch_.path() / "data");
  EXPECT_EQ(List(), (std::vector<std::pair<std::string, bool>>{{"BBCode.vbs", false}, {"HTML.vbs", false}}));
  EXPECT_FALSE(fs::exists(scratch_.path() / "data"));
  fs::remove_all(scratch_.path() / "shipped");
  EXPECT_TRUE(List().empty());
  EXPECT_FALSE(fs::exists(scratch_.path() / "shipped"));
  EXPECT_FALSE(fs::exists(scratch_.path() / "data"));
}

TEST_F(ScriptFoldersTest, OnlyBareFileNamesAreScriptNames) {
  for (const char16_t* name : {u"HTML.vbs", u"HTML Document.vbs", u"a..b.vbs", u"..vbs", u".hidden.vbs"}) {
    EXPECT_NO_THROW(CheckScriptName(name)) << automation::ToUtf8(name);
  }
  const Text refused[] = {u"",         u".",        u"..",           u"../HTML.vbs", u"..\\HTML.vbs",
                          u"sub/x.vbs", u"/etc/passwd", u"C:\\x.vbs", u"x.vbs/",   Text(u"x\0.vbs", 6)};
  for (const Text& name : refused) {
    try {
      CheckScriptName(name);
      ADD_FAILURE() << "accepted " << automation::ToUtf8(name);
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), automation::errors::BadFileNameOrNumber);
      EXPECT_NE(e.Description().find(name), Text::npos) << automation::ToUtf8(e.Description());
    }
  }
}

TEST_F(ScriptFoldersTest, InitializeCodeRunsTheUsersScriptFirstAndRefusesPaths) {
  auto convert = CreateConvert();
  const fs::path shipped = fs::path(Native(ShippedScriptsFolder()));
  ASSERT_TRUE(fs::exists(shipped / "HTML.vbs"));

  // No user script of that name: the shipped one runs.
  convert->InitializeCode(u"HTML.vbs");
  const Text shippedBegin = convert->CodeBegin()->ToString();
  EXPECT_NE(shippedBegin, u"mine");

  // The user's file of the same name wins; the shipped folder is left as it was.
  const auto shippedTime = fs::last_write_time(shipped / "HTML.vbs");
  Write(UserFolder() / "HTML.vbs", "Convert.CodeBegin.Append \"mine\"\r\n");
  convert->InitializeCode(u"HTML.vbs");
  EXPECT_EQ(convert->CodeBegin()->ToString(), u"mine");
  EXPECT_EQ(fs::last_write_time(shipped / "HTML.vbs"), shippedTime);

  // A script error names the user's file.
  Write(UserFolder() / "Broken.vbs", "Convert.CodeBlue = 1 / 0\r\n");
  try {
    convert->InitializeCode(u"Broken.vbs");
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::errors::DivisionByZero);
    EXPECT_EQ(automation::ToUtf8(e.File()), (UserFolder() / "Broken.vbs").string());
  }

  // A name that leads out of the folders runs nothing, even when the file is there.
  Write(scratch_.path() / "data" / "codetint" / "Outside.vbs", "Convert.CodeBegin.Append \"outside\"\r\n");
  convert->InitializeCode(u"HTML.vbs");
  for (const char16_t* name : {u"../Outside.vbs", u"..\\Outside.vbs"}) {
    EXPECT_EQ(vindral::testing::ErrorOf([&] { convert->InitializeCode(name); }),
              automation::errors::BadFileNameOrNumber);
    EXPECT_EQ(convert->CodeBegin()->ToString(), u"mine");
  }
}
