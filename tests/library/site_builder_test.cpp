#include "vindral/Site.h"

#include <gtest/gtest.h>

#include "SitePage.h"
#include "engine_test_support.h"
#include "file_test_support.h"

namespace vindral {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing_files::TempFolder;

const fs::path kProjects = fs::path(CODETINT_FIXTURES_DIR) / "projects";

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SiteBuilder, FixtureProjectGetsAnIndexAPagePerFileAndOneStyleSheet) {
  TempFolder out;
  SiteOptions options;
  options.output = out.path() / "site";
  options.jobs = 3;
  const SiteReport report = BuildSite({kProjects / "vb6" / "Project1.vbp"}, options);
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(report.pages, 5u);
  for (const char* page : {"index.html", "codetint-site.css", "Forms/Main.frm.html", "Modules/Module1.bas.html",
                           "Modules/Module2.bas.html", "Classes/CStack.cls.html", "Controls/Gauge.ctl.html"})
    EXPECT_TRUE(fs::is_regular_file(options.output / page)) << page;

  const std::string index = out.Read("site/index.html");
  EXPECT_TRUE(Holds(index, "<h1>Inventory</h1>"));
  EXPECT_TRUE(Holds(index, "<h2>User controls</h2>"));
  EXPECT_TRUE(Holds(index, "href=\"Modules/Module1.bas.html#L16\">NeverCalled</a>"));
  const std::string unused = index.substr(index.find("id=\"unused\""));
  EXPECT_TRUE(Holds(unused, "Modules/Module1.bas: NeverCalled"));
  EXPECT_FALSE(Holds(unused, "CountItems"));

  const std::string form = out.Read("site/Forms/Main.frm.html");
  EXPECT_TRUE(Holds(form, "id=\"L18\""));
  EXPECT_TRUE(Holds(form, "<a class=\"ref\" href=\"../Modules/Module1.bas.html#L7\">WriteLog</a>"));
  EXPECT_TRUE(Holds(form, "<a class=\"ref\" href=\"#L28\">Refresh</a>"));
  EXPECT_TRUE(Holds(form, "<details class=\"designer\">"));
  EXPECT_FALSE(Holds(form, ">WriteLog</a> \"ambiguous\""));  // two public WriteLogs: no link
  const std::string module1 = out.Read("site/Modules/Module1.bas.html");
  EXPECT_TRUE(Holds(module1, "Used in <a href=\"../Forms/Main.frm.html#L20\">Forms/Main.frm:20</a>"));
  EXPECT_FALSE(Holds(module1, "<details"));

  // A second build replaces the pages of the first.
  out.Write("site/index.html", "stale");
  BuildSite({kProjects / "vb6" / "Project1.vbp"}, options);
  EXPECT_TRUE(Holds(out.Read("site/index.html"), "<h1>Inventory</h1>"));
}

TEST(SiteBuilder, MissingFilesAreReportedAndOddNamesEscaped) {
  TempFolder project;
  project.Write("P.vbp", "Name=\"P<&>\"\r\nModule=A; a&<b>.bas\r\nModule=Gone; Gone.bas\r\nModule=Up; ..\\Up.bas\r\n");
  project.Write("a&<b>.bas", "Attribute VB_Name = \"A\"\r\nPublic Sub Go()\r\nEnd Sub\r\n");
  TempFolder out;
  SiteOptions options;
  options.output = out.path();
  const SiteReport report = BuildSite({project.path() / "P.vbp"}, options);
  ASSERT_EQ(report.problems.size(), 2u);
  EXPECT_EQ(report.problems[0], "P.vbp: Gone.bas: file not found");
  EXPECT_EQ(report.problems[1], "P.vbp: ..\\Up.bas: file not found");
  EXPECT_EQ(report.pages, 1u);
  const std::string index = out.Read("index.html");
  EXPECT_TRUE(Holds(index, "<h1>P&lt;&amp;&gt;</h1>"));
  EXPECT_TRUE(Holds(index, "href=\"a%26%3Cb%3E.bas.html\">a&amp;&lt;b&gt;.bas</a>"));
  EXPECT_TRUE(fs::is_regular_file(out.path() / "a&<b>.bas.html"));
}

TEST(SiteBuilder, FileHoldingNulCharactersIsReportedAndLeftOut) {
  TempFolder project;
  project.Write("P.vbp", "Module=A; A.bas\r\nModule=B; B.bas\r\n");
  project.Write("A.bas", "Attribute VB_Name = \"A\"\r\n");
  project.Write("B.bas", std::string("A\0t\0t\0r\0", 8));
  TempFolder out;
  SiteOptions options;
  options.output = out.path();
  const SiteReport report = BuildSite({project.path() / "P.vbp"}, options);
  const std::string b = (project.path() / "B.bas").string();
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0], b + ": Invalid file format: " + b +
                                    " holds NUL characters, which no VB source does (a binary file, or UTF-16 text "
                                    "without a byte-order mark) (error 321)");
  EXPECT_EQ(report.pages, 1u);
  EXPECT_TRUE(fs::is_regular_file(out.path() / "A.bas.html"));
  EXPECT_FALSE(fs::exists(out.path() / "B.bas.html"));
}

TEST(SiteBuilder, NothingIsWrittenOutsideTheOutputFolder) {
  TempFolder root;
  fs::create_directories(root.path() / "p" / "Mod");
  root.Write("p/P.vbp", "Module=Up; ..\\Up.bas\r\nModule=M; Mod\\M.bas\r\n");
  root.Write("Up.bas", "Attribute VB_Name = \"Up\"\r\n");
  root.Write("p/Mod/M.bas", "Attribute VB_Name = \"M\"\r\n");
  fs::create_directories(root.path() / "elsewhere");
  fs::create_directories(root.path() / "out");
  // A folder of OUT that leads elsewhere is not written through.
  fs::create_directory_symlink(root.path() / "elsewhere", root.path() / "out" / "Mod");
  SiteOptions options;
  options.output = root.path() / "out";
  const SiteReport report = BuildSite({root.path() / "p" / "P.vbp"}, options);
  EXPECT_TRUE(fs::is_regular_file(root.path() / "out" / "_.." / "Up.bas.html"));
  EXPECT_TRUE(fs::is_empty(root.path() / "elsewhere"));
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_TRUE(Holds(report.problems[0], "leads outside"));
}

TEST(SiteBuilder, UnusableInputRaises) {
  TempFolder out;
  SiteOptions options;
  options.output = out.path();
  EXPECT_EQ(ErrorOf([&] { BuildSite({out.path() / "none.vbp"}, options); }), 53);
  options.script = u"No Such Script.vbs";
  EXPECT_EQ(ErrorOf([&] { BuildSite({kProjects / "vb6" / "Project1.vbp"}, options); }), 53);
  EXPECT_FALSE(fs::exists(out.path() / "index.html"));
}

TEST(SitePage, DesignerBlockIsTheHeaderOfFormsAndControls) {
  using automation::Text;
  struct Case {
    std::vector<Text> lines;
    size_t length;
  };
  const Case cases[] = {
      {{u"VERSION 5.00", u"Begin VB.Form F", u"   BeginProperty Font", u"   EndProperty", u"End",
        u"Attribute VB_Name = \"F\"", u"Option Explicit"},
       6},
      {{u"Option Explicit", u"Sub A()"}, 0},
      {{u"VERSION 5.00", u"Begin VB.Form F"}, 0},  // never closed: show it all
  };
  for (const Case& c : cases) EXPECT_EQ(DesignerBlockLength(c.lines), c.length) << automation::ToUtf8(c.lines[0]);
}

}  // namespace
}  // namespace vindral
