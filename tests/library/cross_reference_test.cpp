/*
 * Builds cross references over small Visual Basic sources and checks which words link to which
 * declarations. Lines splits a text and gives it a file number, Index runs two passes over the
 * files, and LinksOf and Find turn the result into strings and definitions that are easy to
 * compare. The file number ties these together: a source, its links and its definitions are
 * matched by it. The cases use Visual Basic 6 and VB.NET texts written in the tests, and one
 * project read from disk.
 */
#include "CrossReference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "vindral/InputText.h"
#include "vindral/Project.h"

namespace vindral {
namespace {

namespace fs = std::filesystem;
using automation::Text;
using automation::ToUtf8;

// The text is split at CR LF, so the sources in the tests end their lines with both characters.
// VB.NET code must name its dialect, as the default is Visual Basic 6.
SourceLines Lines(size_t file, const std::string& text, VbLineLexer::Dialect dialect = VbLineLexer::Dialect::Vb6) {
  return SourceLines{file, SplitAtCrLf(automation::FromUtf8(text)), dialect};
}

// "word>Definition@file" for every link of a line.
std::vector<std::string> LinksOf(const CrossReference& index, const SourceLines& source, uint32_t line) {
  // source must be the one indexed under source.file, because a link holds positions in the line
  // and not the word itself.
  std::vector<std::string> links;
  for (const Link& link : index.Links(source.file, line)) {
    const Definition& d = index.Definitions()[link.definition];
    // Lines are counted from 1 and the vector from 0, hence line - 1. begin is included and end is
    // not, so a link from 4 to 7 covers three characters.
    links.push_back(ToUtf8(source.lines[line - 1].substr(link.begin, link.end - link.begin)) + ">" + ToUtf8(d.name) +
                    "@" + std::to_string(d.file));
  }
  return links;
}

CrossReference Index(const std::vector<SourceLines>& files) {
  CrossReference index;
  // Declarations of the whole set go in before any reference is resolved. A word may refer to a
  // file that stands later, and whether a public name is unique is known only once the last file
  // has been read.
  for (const SourceLines& file : files) index.AddDeclarations(file);
  for (const SourceLines& file : files) index.AddReferences(file);
  return index;
}

const Definition* Find(const CrossReference& index, const std::string& name, size_t file) {
  // Gives the first definition with this exact spelling in the file, or null. The pointer leads
  // into the index, so the index must outlive it.
  for (const Definition& d : index.Definitions())
    if (ToUtf8(d.name) == name && d.file == file) return &d;
  return nullptr;
}

TEST(CrossReference, WordsLinkToTheirOwnFileFirstThenToTheOnlyPublicDefinition) {
  const std::vector<SourceLines> files = {
      Lines(0,
            "Attribute VB_Name = \"Module1\"\r\n"
            "Public Sub Log(ByVal s As String)\r\n"
            "End Sub\r\n"
            "Private Sub Helper()\r\n"
            "    Log \"own file\": Helper\r\n"
            "End Sub\r\n"
            "Public Function Twice(n)\r\n"
            "    Twice = n * 2\r\n"
            "End Function\r\n"),
      Lines(1,
            "Attribute VB_Name = \"Module2\"\r\n"
            "Public Sub Log(ByVal s As String)\r\n"
            "End Sub\r\n"
            "Private Sub Helper()\r\n"
            "End Sub\r\n"),
      Lines(2,
            "Attribute VB_Name = \"Form1\"\r\n"
            "Sub Form_Load()\r\n"
            "    Log \"which?\"\r\n"
            "    Module2.Log \"this one\" ' Module1.Log in a comment\r\n"
            "    x = Twice(2) & \"Twice\" & obj.Twice & Helper\r\n"
            "    Module2 . Log\r\n"
            "End Sub\r\n"),
  };
  const CrossReference index = Index(files);
  struct Case {
    size_t file;
    uint32_t line;
    std::vector<std::string> links;
  };
  // Log in file 0 goes to file 0 although Module2 has a public Log too. Form1 has no Log of its
  // own, so it needs the module name in front to pick one.
  const Case cases[] = {
      {0, 2, {}},  // a definition's own name is its anchor, no link
      {0, 5, {"Log>Log@0", "Helper>Helper@0"}},
      {0, 8, {"Twice>Twice@0"}},
      {2, 3, {}},                                     // two public Logs: no way to choose
      {2, 4, {"Module2>Module2@1", "Log>Log@1"}},     // qualified; nothing in the comment
      {2, 5, {"Twice>Twice@0"}},                      // not in a string, not a member of an unknown object,
                                                      // and another file's private Helper is not reachable
      {2, 6, {"Module2>Module2@1"}},                  // "Module2 . Log" is no qualified name
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinksOf(index, files[c.file], c.line), c.links) << "file " << c.file << " line " << c.line;

  // A function's result assignment is no use of it; the call from Form1 is.
  const Definition* twice = Find(index, "Twice", 0);
  ASSERT_NE(twice, nullptr);
  ASSERT_EQ(twice->references.size(), 1u);
  EXPECT_EQ(twice->references[0].file, 2u);
  EXPECT_EQ(twice->references[0].line, 5u);
  // Module2.Log in Form1 is the one use counted here; the bare Log on the line before it has two
  // candidates and adds nothing.
  EXPECT_TRUE(Find(index, "Log", 1)->references.size() == 1);
}

TEST(CrossReference, DeclarationsOutsideProceduresOnly) {
  const std::vector<SourceLines> files = {
      Lines(0,
            "Attribute VB_Name = \"Module1\"\r\n"
            "Private Const LIMIT = 10\r\n"
            "Const HIDDEN = 1\r\n"
            "Public Type Point\r\n"
            "    X As Long\r\n"
            "End Type\r\n"
            "Enum Colour\r\n"
            "    Red\r\n"
            "End Enum\r\n"
            "Public Event Changed()\r\n"
            "Private Declare PtrSafe Function GetTickCount Lib \"kernel32\" () As Long\r\n"
            "Public Property Get Size() As Long\r\n"
            "    Const LOCAL_ONLY = 2\r\n"
            "End Property\r\n"
            "Public Property Let Size(ByVal v As Long)\r\n"
            "End Property\r\n"
            "' Sub InAComment()\r\n"
            "Public Sub Continued(a, _\r\n"
            "    Sub NotADeclaration)\r\n"
            "End Sub\r\n"),
  };
  const CrossReference index = Index(files);
  std::vector<std::string> names;
  // Each entry is the name, a plus for public or a minus for private, and the line. Thus Const
  // without a modifier is private (HIDDEN-3), while Enum without one is public (Colour+7).
  for (const Definition& d : index.Definitions())
    names.push_back(ToUtf8(d.name) + (d.isPublic ? "+" : "-") + std::to_string(d.line));
  // The Type field, the Enum value and the constant inside the property are absent. Property Get
  // and Let share one definition at the line of the first, 12. The continuation line after
  // Continued declares nothing, although it starts with Sub.
  const std::vector<std::string> expected = {"Module1+1", "LIMIT-2",        "HIDDEN-3", "Point+4",   "Colour+7",
                                             "Changed+10", "GetTickCount-11", "Size+12", "Continued+18"};
  EXPECT_EQ(names, expected);
  // ModuleOf gives a position in Definitions(), here that of Module1, which comes first.
  EXPECT_EQ(index.ModuleOf(0), 0);
}

TEST(CrossReference, VbNetFilesDeclareTheirModulesAndClasses) {
  // These files have no Attribute line; their names come from the Class and Module statements.
  const std::vector<SourceLines> files = {
      Lines(0,
            "Public Class Cart\r\n"
            "    Public Sub Add(name As String)\r\n"
            "    End Sub\r\n"
            "    Public MustOverride Function Price() As Decimal\r\n"
            "    Public Const Limit As Integer = 3\r\n"
            "End Class\r\n",
            VbLineLexer::Dialect::VbNet),
      Lines(1,
            "Module Program\r\n"
            "    Sub Main()\r\n"
            "        Dim c As New Cart()\r\n"
            "        c.Add(\"x\") : Cart.Add(\"y\")\r\n"
            "    End Sub\r\n"
            "End Module\r\n",
            VbLineLexer::Dialect::VbNet),
  };
  const CrossReference index = Index(files);
  EXPECT_EQ(LinksOf(index, files[1], 3), std::vector<std::string>{"Cart>Cart@0"});
  // c is a variable, so c.Add gets no link, while Cart.Add names the class and gives two: one for
  // the class and one for its method.
  EXPECT_EQ(LinksOf(index, files[1], 4), (std::vector<std::string>{"Cart>Cart@0", "Add>Add@0"}));
  // A body-less function leaves the class level open for what follows.
  EXPECT_NE(Find(index, "Limit", 0), nullptr);
  EXPECT_EQ(Find(index, "Program", 1)->kind, DeclarationKind::Module);
}

TEST(CrossReference, TheFixtureProjectLinksAcrossItsFiles) {
  const Project project = ReadProject(fs::path(CODETINT_FIXTURES_DIR) / "projects" / "vb6" / "Project1.vbp");
  std::vector<SourceLines> files;
  for (size_t f = 0; f < project.files.size(); ++f) {
    // Binary mode keeps the CR LF pairs that SplitAtCrLf looks for; a text-mode read on Windows
    // would turn them into LF.
    std::ifstream in(project.files[f].path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The position in project.files becomes the file number, so the numbers expected below depend
    // on the order of that list.
    files.push_back(SourceLines{f, SplitAtCrLf(InputTextFromBytes(bytes)), VbLineLexer::Dialect::Vb6});
  }
  const CrossReference index = Index(files);
  // Forms/Main.frm is file 0, Module1 1, Module2 2, CStack 3, Gauge 4.
  EXPECT_EQ(Find(index, "NeverCalled", 1)->references.size(), 0u);
  const Definition* maxItems = Find(index, "MAX_ITEMS", 1);
  ASSERT_NE(maxItems, nullptr);
  // The list has one entry per use, in the order the files were passed to Index, so the expected
  // value also shows a single use in each of the two files.
  std::vector<size_t> usedIn;
  for (const Reference& r : maxItems->references) usedIn.push_back(r.file);
  EXPECT_EQ(usedIn, (std::vector<size_t>{1, 4}));  // its own module and the user control
  EXPECT_EQ(Find(index, "Value", 4)->kind, DeclarationKind::Property);
  EXPECT_EQ(Find(index, "frmMain", 0)->kind, DeclarationKind::Module);
}

}  // namespace
}  // namespace vindral
