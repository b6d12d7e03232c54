#include "vindral/Project.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine_test_support.h"
#include "file_test_support.h"

namespace vindral {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing_files::TempFolder;

const fs::path kProjects = fs::path(CODETINT_FIXTURES_DIR) / "projects";

// The page paths and kinds of a project's files, in order.
std::vector<std::pair<std::string, SourceKind>> PagesOf(const Project& project) {
  std::vector<std::pair<std::string, SourceKind>> pages;
  for (const ProjectFile& file : project.files) pages.emplace_back(file.pagePath.generic_string(), file.kind);
  return pages;
}

TEST(ProjectReader, Vb6ProjectListsEveryEntryKindWithEitherSeparator) {
  const Project project = ReadProject(kProjects / "vb6" / "Project1.vbp");
  EXPECT_EQ(project.name, "Inventory");
  const std::vector<std::pair<std::string, SourceKind>> expected = {
      {"Forms/Main.frm", SourceKind::Form},         {"Modules/Module1.bas", SourceKind::Module},
      {"Modules/Module2.bas", SourceKind::Module},  {"Classes/CStack.cls", SourceKind::Class},
      {"Controls/Gauge.ctl", SourceKind::UserControl},
  };
  EXPECT_EQ(PagesOf(project), expected);
  EXPECT_TRUE(project.problems.empty());
  for (const ProjectFile& file : project.files) EXPECT_TRUE(fs::is_regular_file(file.path)) << file.path;
}

TEST(ProjectReader, SolutionReadsItsVbProjectsCompileItems) {
  const Project project = ReadProject(kProjects / "dotnet" / "Shop.sln");
  EXPECT_EQ(project.name, "Shop");
  const std::vector<std::pair<std::string, SourceKind>> expected = {
      {"Shop/Program.vb", SourceKind::DotNet}, {"Shop/Models/Cart.vb", SourceKind::DotNet}};
  EXPECT_EQ(PagesOf(project), expected);
  // The project alone places its files from its own folder.
  const Project alone = ReadProject(kProjects / "dotnet" / "Shop" / "Shop.vbproj");
  EXPECT_EQ(alone.files.size(), 2u);
  EXPECT_EQ(alone.files[1].pagePath.generic_string(), "Models/Cart.vb");
}

TEST(ProjectReader, MissingFilesAreReportedAndTheRestIsRead) {
  TempFolder folder;
  folder.Write("P.vbp", "Module=Module1; Module1.bas\r\nModule=Gone; Gone.bas\r\nClass=C; Sub\\C.cls\r\n");
  folder.Write("Module1.bas", "Attribute VB_Name = \"Module1\"\r\n");
  const Project project = ReadProject(folder.path() / "P.vbp");
  EXPECT_EQ(project.name, "P");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].pagePath, "Module1.bas");
  const std::vector<std::string> problems = {"P.vbp: Gone.bas: file not found", "P.vbp: Sub\\C.cls: file not found"};
  EXPECT_EQ(project.problems, problems);

  folder.Write("S.sln", "Project(\"{F184B08F-C81C-45F6-A57F-5ABD9991F28F}\") = \"X\", \"X\\X.vbproj\", \"{1}\"\r\n");
  EXPECT_EQ(ReadProject(folder.path() / "S.sln").problems, std::vector<std::string>{"S.sln: X\\X.vbproj: file not found"});
}

TEST(ProjectReader, SdkProjectAndFolderTakeEverySourceUnderThem) {
  TempFolder folder;
  fs::create_directories(folder.path() / "App" / "Sub");
  fs::create_directories(folder.path() / "App" / "obj");
  folder.Write("App/App.vbproj", "<Project Sdk=\"Microsoft.NET.Sdk\">\n</Project>\n");
  folder.Write("App/Main.VB", "Module M\r\nEnd Module\r\n");
  folder.Write("App/Sub/Helper.vb", "Module H\r\nEnd Module\r\n");
  folder.Write("App/obj/Generated.vb", "' build output\r\n");
  folder.Write("App/notes.txt", "not code\r\n");
  const std::vector<std::pair<std::string, SourceKind>> expected = {{"Main.VB", SourceKind::DotNet},
                                                                    {"Sub/Helper.vb", SourceKind::DotNet}};
  EXPECT_EQ(PagesOf(ReadProject(folder.path() / "App" / "App.vbproj")), expected);
  const Project asFolder = ReadProject(folder.path() / "App");
  EXPECT_EQ(asFolder.name, "App");
  EXPECT_EQ(PagesOf(asFolder), expected);
}

TEST(ProjectReader, PagesStayInsideTheOutputFolder) {
  struct Case {
    std::string written, page;
  };
  const Case cases[] = {
      {"Forms/Main.frm", "Forms/Main.frm"},
      {"../Shared/Util.bas", "_../Shared/Util.bas"},
      {"a/../../b.bas", "_../b.bas"},
      {"/etc/passwd.bas", "etc/passwd.bas"},
      {"./x/./y.cls", "x/y.cls"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfinedPath(c.written).generic_string(), c.page) << c.written;

  TempFolder folder;
  fs::create_directories(folder.path() / "p");
  folder.Write("p/P.vbp", "Module=Up; ..\\Up.bas\r\n");
  folder.Write("Up.bas", "Attribute VB_Name = \"Up\"\r\n");
  const Project project = ReadProject(folder.path() / "p" / "P.vbp");
  ASSERT_EQ(project.files.size(), 1u);
  EXPECT_EQ(project.files[0].pagePath.generic_string(), "_../Up.bas");
}

TEST(ProjectReader, UnreadableProjectsRaise) {
  TempFolder folder;
  EXPECT_EQ(ErrorOf([&] { ReadProject(folder.path() / "none.vbp"); }), 53);
  folder.Write("readme.txt", "x");
  EXPECT_EQ(ErrorOf([&] { ReadProject(folder.path() / "readme.txt"); }), 5);
}

}  // namespace
}  // namespace vindral
