// A conversion script written the way script writers structure larger ones: its markup lives in a
// class instance, its colours in a Scripting.Dictionary, and the keywords come from a dictionary
// walked with For Each. Converted end to end through a private copy of the program folder.
#include <gtest/gtest.h>

#include "codetint_runner.h"

namespace codetint_test {
namespace {

const fs::path kShippedBin = CODETINT_BIN_DIR;

constexpr const char* kKeywords =
    "Set words = CreateObject(\"Scripting.Dictionary\")\r\n"
    "words.Add \"Dim\", 0 : words.Add \"As\", 0 : words.Add \"Integer\", 0\r\n"
    "For Each word In words\r\n  Convert.AddKeyWord word\r\nNext\r\n";

// The instance sets the closing tag through its default property, and when the engine goes its
// Class_Terminate closes the document.
constexpr const char* kClassScript =
    "Class HtmlMarkup\r\n"
    "  Private colours\r\n"
    "  Private Sub Class_Initialize()\r\n"
    "    Set colours = CreateObject(\"Scripting.Dictionary\")\r\n"
    "    colours.Add \"keyword\", \"blue\"\r\n"
    "    colours(\"comment\") = \"green\"\r\n"
    "  End Sub\r\n"
    "  Private Sub Class_Terminate()\r\n"
    "    Convert.CodeEndDoc = \"</pre>\"\r\n"
    "  End Sub\r\n"
    "  Public Property Get Opening(kind)\r\n"
    "    Opening = \"<span class=\"\"\" & colours(kind) & \"\"\">\"\r\n"
    "  End Property\r\n"
    "  Public Default Property Get Closing()\r\n"
    "    Closing = \"</span>\"\r\n"
    "  End Property\r\n"
    "  Public Sub ApplyTo(target)\r\n"
    "    target.CodeBlue = Opening(\"keyword\")\r\n"
    "    target.CodeGreen = Opening(\"comment\")\r\n"
    "    target.CodeEndTag = Me\r\n"
    "    target.LineBreak = \"<br>\"\r\n"
    "    target.Seperator = False\r\n"
    "    target.CodeBegin.Append \"<pre title=\"\"\" & target.FileName & \"\"\">\"\r\n"
    "  End Sub\r\n"
    "End Class\r\n"
    "Set markup = New HtmlMarkup\r\n"
    "markup.ApplyTo Convert\r\n";

constexpr const char* kFailingClassScript =
    "Class Markup\r\n"
    "  Public Sub ApplyTo(target)\r\n"
    "    target.CodeBlue = \"<b>\"\r\n"
    "    target.NoSuchMember = 1\r\n"
    "  End Sub\r\n"
    "End Class\r\n"
    "Set m = New Markup\r\n"
    "m.ApplyTo Convert\r\n";

class ClassScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "codetint-class-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    bin_ = root_ / "bin";
    work_ = root_ / "work";
    CopyProgramFolder(kShippedBin, bin_);
    fs::create_directories(work_);
    WriteAll(bin_ / "Resources" / "Keywords.vbs", kKeywords);
    WriteAll(bin_ / "Scripts" / "Class Html.vbs", kClassScript);
    WriteAll(bin_ / "Scripts" / "Failing Class.vbs", kFailingClassScript);
    WriteAll(work_ / "Module1.bas", "Dim a As Integer\r\na = b<c ' test");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  Result Convert(const std::string& script) const {
    return RunProgram(bin_ / "codetint", {"-s", script, "Module1.bas"}, work_);
  }

  fs::path root_;
  fs::path bin_;
  fs::path work_;
};

TEST_F(ClassScriptTest, MarkupFromAClassInstanceAndADictionaryOfColours) {
  const Result result = Convert("Class Html.vbs");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "<pre title=\"Module1.bas\"><span class=\"blue\">Dim </span>a <span class=\"blue\">As </span>"
            "<span class=\"blue\">Integer</span><br>\r\na = b&#60;c <span class=\"green\">' test</span></pre>");
}

TEST_F(ClassScriptTest, ErrorInsideAClassMethodNamesTheScriptLine) {
  const Result result = Convert("Failing Class.vbs");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Failing Class.vbs, line 4: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(error 438)"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace codetint_test
