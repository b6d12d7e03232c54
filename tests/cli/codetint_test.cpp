#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "codetint_runner.h"

namespace codetint_test {
namespace {

const fs::path kShippedBin = CODETINT_BIN_DIR;

// Keywords and a conversion script of the tests' own, so the expected documents do not depend on
// the markup of the shipped scripts.
constexpr const char* kKeywords =
    "Convert.AddKeyWord \"Dim\"\r\nConvert.AddKeyWord \"As\"\r\nConvert.AddKeyWord \"Integer\"\r\n"
    "Convert.AddKeyWord \"Sub\"\r\nConvert.AddKeyWord \"End\"\r\n";
constexpr const char* kTestScript =
    "Convert.CodeBegin.Append \"[BEGIN \" & Convert.FileName & \"|\" & Convert.Font.Name & \"]\"\r\n"
    "Convert.CodeEndDoc = \"[END]\"\r\nConvert.LineBreak = \"[BR]\"\r\nConvert.CodeBlue = \"[K]\"\r\n"
    "Convert.CodeEndTag = \"[/]\"\r\nConvert.CodeGreen = \"[C]\"\r\nConvert.CodeLine = \"[L]\"\r\n"
    "Convert.Seperator = False\r\n";
constexpr const char* kBrokenScript = "Convert.CodeBlue = \"[K]\"\r\nConvert.NoSuchMember = 1\r\n";

// A two-line sample joined by a lone LF, which the input step turns into CR LF.
constexpr const char* kSample = "Dim a As Integer\na = b<c ' test";
constexpr const char* kSampleCode = "[K]Dim [/]a [K]As [/][K]Integer[/][BR]\r\na = b&#60;c [C]' test[/][END]";

// A private copy of the program folder with the test scripts, and a working folder beside it.
class CodetintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "codetint-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::group_exec);
    bin_ = root_ / "bin";
    work_ = root_ / "work";
    CopyProgramFolder(kShippedBin, bin_);
    fs::create_directories(work_);
    WriteAll(bin_ / "Resources" / "Keywords.vbs", kKeywords);
    WriteAll(bin_ / "Scripts" / "Test.vbs", kTestScript);
    WriteAll(bin_ / "Scripts" / "BBCode Test.vbs", kTestScript);
    WriteAll(bin_ / "Scripts" / "broken.vbs", kBrokenScript);
    WriteAll(bin_ / "Scripts" / "notes.txt", "not a script");
    WriteAll(work_ / "Module1.bas", kSample);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(work_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  Result Run(std::vector<std::string> arguments, const std::string& input = {},
             const std::function<void()>& beforeExec = {}) const {
    return RunProgram(bin_ / "codetint", arguments, work_, input, beforeExec);
  }
  // With the test script unless the arguments choose one.
  Result Convert(std::vector<std::string> arguments, const std::string& input = {}) const {
    arguments.insert(arguments.begin(), {"-s", "Test.vbs"});
    return Run(arguments, input);
  }

  fs::path root_;
  fs::path bin_;
  fs::path work_;
};

TEST_F(CodetintTest, ConvertsFileToStandardOutputAsTheProgramDoes) {
  const Result result = Convert({"Module1.bas"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, std::string("[BEGIN Module1.bas|]") + kSampleCode);
  EXPECT_EQ(result.err, "");
}

TEST_F(CodetintTest, OptionsReachTheConversion) {
  struct Case {
    std::vector<std::string> options;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "\tx", "[BEGIN Input|]\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0x[END]"},  // four no-break spaces, in UTF-8
      {{"-t", "--"}, "\tx", "[BEGIN Input|]--x[END]"},
      {{"--tab="}, "\tx", "[BEGIN Input|]x[END]"},
      {{"--font", "Courier New"}, "x", "[BEGIN Input|Courier New]x[END]"},
      {{"--separator"}, "Sub A\n", "[BEGIN Input|][L][K]Sub [/]A[BR]\r\n[END]"},
      {{"--no-separator"}, "Sub A\n", "[BEGIN Input|][K]Sub [/]A[BR]\r\n[END]"},
      {{"--line-numbers"}, "Sub A\nx\n", "[BEGIN Input|]1\xC2\xA0[/][K]Sub [/]A[BR]\r\n2\xC2\xA0[/]x[BR]\r\n[END]"},
      {{}, "' caf\xE9", "[BEGIN Input|][C]' caf&#233;[/][END]"},
      {{}, "\xEF\xBB\xBF' caf\xC3\xA9\r\n", "[BEGIN Input|][C]' caf&#233;[/][BR]\r\n[END]"},
      {{}, "' caf\xC3\xA9\n", "[BEGIN Input|][C]' caf&#233;[/][BR]\r\n[END]"},  // UTF-8 without a mark
      {{}, std::string("\xFF\xFE'\0 \0\x16\x04", 8), "[BEGIN Input|][C]' &#1046;[/][END]"},
      {{}, std::string("\xFE\xFF\0'\0 \x04\x16", 8), "[BEGIN Input|][C]' &#1046;[/][END]"},
      {{"-e", "windows-1251"}, "' \xC6", "[BEGIN Input|][C]' &#1046;[/][END]"},
      {{"--encoding=UTF-8"}, "' \xC3\xA9", "[BEGIN Input|][C]' &#233;[/][END]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.push_back("-");
    const Result result = Convert(arguments, c.source);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected) << (c.options.empty() ? c.source : c.options[0]);
    // The same from a file into a file, which is converted as it is read.
    WriteAll(work_ / "Input.bas", c.source);
    arguments.back() = "Input.bas";
    arguments.insert(arguments.end() - 1, {"-o", "out.htm"});
    const Result toFile = Convert(arguments);
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(ReadAll(work_ / "out.htm"), "[BEGIN Input.bas|" + c.expected.substr(std::string("[BEGIN Input|").size()))
        << (c.options.empty() ? c.source : c.options[0]);
  }
}

TEST_F(CodetintTest, ScriptThatReadsTheInputSeesItsText) {
  WriteAll(bin_ / "Scripts" / "Reader.vbs",
           std::string(kTestScript) + "Convert.CodeBegin.Append Len(Convert.StringInput.ToString) & \"|\"\r\n");
  const Result result = Run({"-s", "Reader.vbs", "-o", "out.htm", "Module1.bas"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadAll(work_ / "out.htm"), std::string("[BEGIN Module1.bas|]32|") + kSampleCode);
}

TEST_F(CodetintTest, OutputFileHoldsExactlyTheBytesOfStandardOutput) {
  WriteAll(work_ / "out.htm", std::string(5000, 'o'));
  const Result toFile = Convert({"-o", "out.htm", "Module1.bas"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadAll(work_ / "out.htm"), Convert({"Module1.bas"}).out);
}

TEST_F(CodetintTest, OutputFolderGetsOneFileNamedAfterEachInput) {
  fs::create_directories(work_ / "src");
  fs::create_directories(work_ / "out");
  WriteAll(work_ / "src" / "Form1.frm", "x");
  const Result html = Convert({"-d", "out", "Module1.bas", "src/Form1.frm"});
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(ReadAll(work_ / "out" / "Module1.bas.htm"), std::string("[BEGIN Module1.bas|]") + kSampleCode);
  EXPECT_EQ(ReadAll(work_ / "out" / "Form1.frm.htm"), "[BEGIN src/Form1.frm|]x[END]");

  const Result bbcode = Run({"-s", "BBCode Test.vbs", "--output-dir=out", "Module1.bas"});
  EXPECT_EQ(bbcode.status, 0) << bbcode.err;
  EXPECT_TRUE(fs::exists(work_ / "out" / "Module1.bas.txt"));
}

// Codes above 32767 are the only ones besides the no-break space that the engine leaves as they are.
TEST_F(CodetintTest, OutputIsUtf8UnlessACodePageIsNamed) {
  const std::string source = "' \xEA\xB0\x80 \xF0\x9F\x98\x80\n\tx";  // U+AC00, U+1F600, a tab
  struct Case {
    std::vector<std::string> options;
    std::string comment;
    std::string tab;
  };
  const Case cases[] = {
      {{}, "' \xEA\xB0\x80 \xF0\x9F\x98\x80", "\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0"},
      {{"--output-encoding", "UTF-8"}, "' \xEA\xB0\x80 \xF0\x9F\x98\x80", "\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0"},
      {{"--output-encoding", "windows-1252"}, "' &#44032; &#128512;", "\xA0\xA0\xA0\xA0"},
      {{"--output-encoding=ISO-8859-5"}, "' &#44032; &#128512;", "\xA0\xA0\xA0\xA0"},
  };
  for (const Case& c : cases) {
    const std::string expected = "[BEGIN Input|][C]" + c.comment + "[/][BR]\r\n" + c.tab + "x[END]";
    std::vector<std::string> arguments = c.options;
    arguments.push_back("-");
    const Result out = Convert(arguments, source);
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, expected) << (c.options.empty() ? "default" : c.options[0]);
    arguments.insert(arguments.end() - 1, {"-o", "out.htm"});
    EXPECT_EQ(Convert(arguments, source).status, 0);
    EXPECT_EQ(ReadAll(work_ / "out.htm"), expected) << (c.options.empty() ? "default" : c.options[0]);
  }
}

TEST_F(CodetintTest, AcceptsSourceExtensionsInAnyLetterCase) {
  for (const std::string name : {"a.frm", "a.cls", "a.ctl", "a.vb", "FORM1.FRM", "MODULE1.BAS", "Class1.Cls", "b.vB"}) {
    WriteAll(work_ / name, "x");
    const Result result = Convert({name});
    EXPECT_EQ(result.status, 0) << name << result.err;
    EXPECT_EQ(result.out, "[BEGIN " + name + "|]x[END]");
  }
}

TEST_F(CodetintTest, RefusesExtensionsOtherThanVisualBasicSources) {
  for (const std::string name : {"Module1", "src.old/Module1", "Module1.bas.bak", "Module1.htm", ""}) {
    const Result result = Convert({name});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, "codetint: " + name + ": Not a valid file extension\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CodetintTest, FailedInputIsReportedAndTheOthersStillConvert) {
  fs::create_directories(work_ / "out");
  const Result result = Convert({"-d", "out", "Missing.bas", "Module1.bas"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "codetint: Missing.bas: File not found: Missing.bas (error 53)\n");
  EXPECT_FALSE(fs::exists(work_ / "Missing.bas"));
  EXPECT_TRUE(fs::exists(work_ / "out" / "Module1.bas.htm"));
}

// Inputs converted at once give what one after the other gives: outputs, messages in input order,
// files, exit status.
TEST_F(CodetintTest, JobsAtOnceGiveWhatOneAfterTheOtherGives) {
  fs::create_directories(work_ / "src");
  std::vector<std::string> inputs;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "src/M" + std::to_string(i) + ".bas";
    std::string code;
    for (int line = 0; line < (i * 37) % 300; ++line) code += "Dim a" + std::to_string(line) + " As Integer\r\n";
    WriteAll(work_ / name, code + "' file " + std::to_string(i));
    inputs.push_back(name);
    if (i % 7 == 3) inputs.push_back("src/Missing" + std::to_string(i) + ".bas");
    if (i % 9 == 4) inputs.push_back("src/M" + std::to_string(i) + ".txt");
  }
  std::vector<std::string> withStandardInput = inputs;
  withStandardInput.insert(withStandardInput.begin() + 5, "-");
  auto run = [&](const std::string& jobs, std::vector<std::string> arguments) {
    if (!jobs.empty()) arguments.insert(arguments.begin(), {"-j", jobs});
    return Convert(arguments, kSample);
  };
  const Result one = run("1", withStandardInput);
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.out.find("[BEGIN Input|]"), std::string::npos);
  for (const std::string jobs : {"2", "7", ""}) {
    const Result many = run(jobs, withStandardInput);
    EXPECT_EQ(many.status, one.status) << jobs;
    EXPECT_EQ(many.out, one.out) << jobs;
    EXPECT_EQ(many.err, one.err) << jobs;
  }

  // To files; then a script error in every input.
  fs::create_directories(work_ / "one");
  fs::create_directories(work_ / "many");
  const Result toFiles = run("1", [&] {
    std::vector<std::string> a = {"-d", "one"};
    a.insert(a.end(), inputs.begin(), inputs.end());
    return a;
  }());
  const Result toFilesAtOnce = run("5", [&] {
    std::vector<std::string> a = {"-d", "many"};
    a.insert(a.end(), inputs.begin(), inputs.end());
    return a;
  }());
  EXPECT_EQ(toFilesAtOnce.status, toFiles.status);
  EXPECT_EQ(toFilesAtOnce.err, toFiles.err);
  size_t written = 0;
  for (const auto& entry : fs::directory_iterator(work_ / "one")) {
    EXPECT_EQ(ReadAll(work_ / "many" / entry.path().filename()), ReadAll(entry.path())) << entry.path();
    ++written;
  }
  EXPECT_EQ(written, 24u);
  std::vector<std::string> broken = {"-j", "4", "-s", "broken.vbs"};
  broken.insert(broken.end(), inputs.begin(), inputs.begin() + 6);
  const Result scriptErrors = Run(broken);
  std::vector<std::string> brokenOneByOne = broken;
  brokenOneByOne[1] = "1";
  EXPECT_EQ(scriptErrors.err, Run(brokenOneByOne).err);
  EXPECT_EQ(scriptErrors.status, 1);
}

// Two inputs named alike from different folders share one output name: the later is refused,
// whatever the number of jobs.
TEST_F(CodetintTest, JobsKeepRefusingASharedOutput) {
  fs::create_directories(work_ / "a");
  fs::create_directories(work_ / "b");
  fs::create_directories(work_ / "out");
  WriteAll(work_ / "a" / "M.bas", "a");
  WriteAll(work_ / "b" / "M.bas", "b");
  const Result result = Convert({"-j", "4", "-d", "out", "a/M.bas", "b/M.bas", "Module1.bas"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("codetint: b/M.bas: Output already written by an earlier input"), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadAll(work_ / "out" / "M.bas.htm"), "[BEGIN a/M.bas|]a[END]");
  EXPECT_TRUE(fs::exists(work_ / "out" / "Module1.bas.htm"));
}

// A missing keywords script stops with "File not found" and is not created.
TEST_F(CodetintTest, MissingKeywordsScriptIsReportedAndNotCreated) {
  fs::remove(bin_ / "Resources" / "Keywords.vbs");
  Result result = Convert({"Module1.bas"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("codetint: cannot start the conversion library: File not found: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("Keywords.vbs (error 53)"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_empty(bin_ / "Resources"));

  fs::remove(bin_ / "Resources");
  result = Convert({"Module1.bas"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("(error 76)"), std::string::npos) << result.err;
}

// An empty keywords script, as a user starts a table of their own: comments are still coloured.
TEST_F(CodetintTest, EmptyKeywordsScriptColoursCommentsOnly) {
  WriteAll(bin_ / "Resources" / "Keywords.vbs", "");
  const Result result = Convert({"Module1.bas"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "[BEGIN Module1.bas|]Dim a As Integer[BR]\r\na = b&#60;c [C]' test[/][END]");
}

TEST_F(CodetintTest, ScriptErrorNamesScriptFileAndLine) {
  const Result result = Run({"-s", "broken.vbs", "Module1.bas"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("codetint: Module1.bas: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("broken.vbs, line 2: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(error 438)"), std::string::npos) << result.err;
}

TEST_F(CodetintTest, BadUsageExitsWithStatus2BeforeTouchingAnything) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", "Module1.bas"},
      {"-x", "Module1.bas"},
      {"--separator=yes", "Module1.bas"},
      {"Module1.bas", "-s"},
      {"-o", "a.htm", "Module1.bas", "Module1.bas"},
      {"-o", "a.htm", "-d", "out", "Module1.bas"},
      {"-e", "no-such-code-page", "Module1.bas"},
      {"--output-encoding", "no-such-code-page", "Module1.bas"},
      {"-s", "Missing.vbs", "Module1.bas"},
      // A script is a name inside the scripts folders, even when the path reaches a script.
      {"-s", "../Scripts/Test.vbs", "Module1.bas"},
      {"-s", "..\\Scripts\\Test.vbs", "Module1.bas"},
      {"--script=" + (bin_ / "Scripts" / "Test.vbs").string(), "Module1.bas"},
      {"-s", "..", "Module1.bas"},
      {"--script=", "Module1.bas"},
      {"-", "-"},
      {"-j", "0", "Module1.bas"},
      {"--jobs=two", "Module1.bas"},
      {"-j99999", "Module1.bas"},
      {"-j", "-1", "Module1.bas"},
  };
  for (const auto& arguments : cases) {
    const Result result = Run(arguments);
    const std::string shown = arguments.empty() ? "(none)" : arguments[0];
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_EQ(result.err.rfind("codetint: ", 0), 0u) << shown;
    EXPECT_EQ(result.out, "") << shown;
  }
  EXPECT_FALSE(fs::exists(bin_ / "Scripts" / "Missing.vbs"));
  EXPECT_FALSE(fs::exists(work_ / "a.htm"));
  EXPECT_EQ(Run({"--output-encoding", "klingon", "-o", "a.htm", "Module1.bas"}).err,
            "codetint: unknown output encoding klingon\nTry 'codetint --help' for more information.\n");
  EXPECT_FALSE(fs::exists(work_ / "a.htm"));
  const Result path = Run({"-s", "../Scripts/Test.vbs", "Module1.bas"});
  EXPECT_EQ(path.err.rfind("codetint: a conversion script is named without a folder: ../Scripts/Test.vbs", 0), 0u)
      << path.err;
}

// The user's scripts folder, moved into the test's folder through XDG_DATA_HOME or HOME.
TEST_F(CodetintTest, UserScriptsAreListedAndWinOverShippedOnes) {
  const fs::path data = root_ / "data";
  const fs::path user = data / "codetint" / "Scripts";
  const auto withDataHome = [&] { ::setenv("XDG_DATA_HOME", data.c_str(), 1); };
  const auto listing = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> shipped = listing(bin_ / "Scripts");

  // Asking for the folder, and listing without it, creates nothing.
  const Result folder = Run({"--scripts-folder"}, {}, withDataHome);
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(folder.out, user.string() + "\n");
  const Result byHome = Run({"--scripts-folder"}, {}, [&] {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
  });
  EXPECT_EQ(byHome.out, (root_ / "home" / ".local" / "share" / "codetint" / "Scripts").string() + "\n");
  EXPECT_EQ(Run({"--list-scripts"}, {}, withDataHome).out, "BBCode Test.vbs\nbroken.vbs\nTest.vbs\n");
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(root_ / "home"));

  fs::create_directories(user);
  WriteAll(user / "Test.vbs", "Convert.CodeBegin.Append \"[MINE]\"\r\n");
  WriteAll(user / "Another.vbs", kTestScript);
  WriteAll(user / "notes.txt", "not a script");
  const Result list = Run({"--list-scripts"}, {}, withDataHome);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "Another.vbs\t(user)\nBBCode Test.vbs\nbroken.vbs\nTest.vbs\t(user)\n");

  const Result mine = Run({"-s", "Test.vbs", "Module1.bas"}, {}, withDataHome);
  EXPECT_EQ(mine.status, 0) << mine.err;
  EXPECT_EQ(mine.out.rfind("[MINE]", 0), 0u) << mine.out;
  const Result another = Run({"-s", "Another.vbs", "Module1.bas"}, {}, withDataHome);
  EXPECT_EQ(another.out, "[BEGIN Module1.bas|]" + std::string(kSampleCode)) << another.err;
  const Result shippedStill = Run({"-s", "broken.vbs", "Module1.bas"}, {}, withDataHome);
  EXPECT_NE(shippedStill.err.find("(error 438)"), std::string::npos) << shippedStill.err;

  EXPECT_EQ(listing(bin_ / "Scripts"), shipped);
  EXPECT_EQ(listing(user), (std::vector<std::string>{"Another.vbs", "Test.vbs", "notes.txt"}));
}

TEST_F(CodetintTest, InformationOptions) {
  const Result list = Run({"--list-scripts"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "BBCode Test.vbs\nbroken.vbs\nTest.vbs\n");
  const Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: codetint [options] FILE...\n", 0), 0u);
  const Result version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("codetint ", 0), 0u);
}

TEST_F(CodetintTest, NeverOverwritesAnInput) {
  fs::create_directories(work_ / "a");
  fs::create_directories(work_ / "b");
  WriteAll(work_ / "a" / "M.bas", "a");
  WriteAll(work_ / "b" / "M.bas", "b");
  const Result same = Convert({"-o", "./Module1.bas", "Module1.bas"});
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("(error 75)"), std::string::npos) << same.err;
  EXPECT_EQ(ReadAll(work_ / "Module1.bas"), kSample);

  const Result collide = Convert({"-d", ".", "a/M.bas", "b/M.bas"});
  EXPECT_EQ(collide.status, 1);
  EXPECT_NE(collide.err.find("codetint: b/M.bas: "), std::string::npos) << collide.err;
  EXPECT_EQ(ReadAll(work_ / "M.bas.htm"), "[BEGIN a/M.bas|]a[END]");
}

class AtomicOutputTest : public CodetintTest {
 protected:
  void SetUp() override {
    CodetintTest::SetUp();
    fs::create_directories(work_ / "locked");
    WriteAll(work_ / "locked" / "out.htm", kOld);
  }
  void ExpectOldFileIntact() const {
    EXPECT_EQ(ReadAll(work_ / "locked" / "out.htm"), kOld);
    EXPECT_EQ(std::distance(fs::directory_iterator(work_ / "locked"), {}), 1) << "temporary file left behind";
  }
  static constexpr const char* kOld = "the old document, which must survive";
};

TEST_F(AtomicOutputTest, UnwritableFolderFailsAndKeepsOldFile) {
  fs::permissions(work_ / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  // Root ignores folder permissions, so a root test runs the program as an unprivileged user.
  const Result checked = Run({"-s", "Test.vbs", "-o", "locked/out.htm", "Module1.bas"}, {}, [] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(124);
  });
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, "codetint: Module1.bas: Permission denied: locked/out.htm (error 70)\n");
  fs::permissions(work_ / "locked", fs::perms::owner_all);
  ExpectOldFileIntact();
}

TEST_F(AtomicOutputTest, WriteFailingMidwayKeepsOldFile) {
  WriteAll(work_ / "Big.bas", std::string(200000, 'x'));
  const Result result = Run({"-s", "Test.vbs", "-o", "locked/out.htm", "Big.bas"}, {}, [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "codetint: Big.bas: Disk full: locked/out.htm (error 61)\n");
  ExpectOldFileIntact();
}

// A kill in the middle of a large write (here the file-size limit's signal, which arrives exactly
// then): the old file stays whole and no temporary file is left.
TEST_F(AtomicOutputTest, KillDuringTheWriteKeepsOldFileAndLeavesNothing) {
  WriteAll(work_ / "Big.bas", std::string(2 << 20, 'x'));
  const Result result = Run({"-s", "Test.vbs", "-o", "locked/out.htm", "Big.bas"}, {}, [] {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(result.status, 128 + SIGXFSZ);
  ExpectOldFileIntact();
}

TEST_F(AtomicOutputTest, LinksAreFollowedAndTheirTargetReplaced) {
  fs::create_symlink("locked/out.htm", work_ / "link.htm");
  fs::create_symlink("locked/new.htm", work_ / "dangling.htm");
  for (const char* link : {"link.htm", "dangling.htm"}) {
    const Result result = Convert({"-o", link, "Module1.bas"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(work_ / link));
    EXPECT_EQ(ReadAll(work_ / link), std::string("[BEGIN Module1.bas|]") + kSampleCode);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(work_ / "locked"), {}), 2);
}

// Bad inputs and outputs that users meet: a clear message, status 1, nothing written half.
class FaultTest : public CodetintTest {};

TEST_F(FaultTest, InputsThatAreNoPlainFile) {
  fs::create_directories(work_ / "Project.vb");
  const Result folder = Convert({"-o", "out.htm", "Project.vb"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "codetint: Project.vb: Path/File access error: Project.vb is a folder, not a file (error 75)\n");
  EXPECT_FALSE(fs::exists(work_ / "out.htm"));

  // A pipe reports no size: it is read until its writer closes it.
  ASSERT_EQ(::mkfifo((work_ / "pipe.bas").c_str(), 0600), 0);
  std::thread writer([&] { WriteAll(work_ / "pipe.bas", kSample); });
  const Result pipe = Convert({"pipe.bas"});
  writer.join();
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(pipe.out, std::string("[BEGIN pipe.bas|]") + kSampleCode);

}

// No VB source holds a NUL character: a binary file, or UTF-16 without its byte-order mark, is
// refused by name, and the output it would have replaced stays as it was.
TEST_F(FaultTest, InputsHoldingNulCharactersAreRefused) {
  const std::string reason = " holds NUL characters, which no VB source does (a binary file, or UTF-16 text "
                             "without a byte-order mark) (error 321)\n";
  WriteAll(work_ / "Zeros.bas", std::string(4096, '\0'));
  WriteAll(work_ / "Wide.bas", std::string("D\0i\0m\0 \0a\0\r\0\n\0", 14));
  WriteAll(work_ / "out.htm", "old");
  for (const char* input : {"Zeros.bas", "Wide.bas"}) {
    const Result result = Convert({"-o", "out.htm", input});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("codetint: ") + input + ": Invalid file format: " + input + reason);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadAll(work_ / "out.htm"), "old");
  }
  // Among other inputs: the others convert, the refused one writes nothing.
  fs::create_directories(work_ / "html");
  const Result folder = Convert({"-d", "html", "Module1.bas", "Zeros.bas"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "codetint: Zeros.bas: Invalid file format: Zeros.bas" + reason);
  EXPECT_TRUE(fs::exists(work_ / "html" / "Module1.bas.htm"));
  EXPECT_EQ(std::distance(fs::directory_iterator(work_ / "html"), fs::directory_iterator()), 1);
  // Standard input too.
  const Result piped = Convert({"-"}, std::string("x\0", 2));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "codetint: -: Invalid file format: standard input" + reason);
  EXPECT_EQ(piped.out, "");
  // Named as UTF-16, the same bytes are the text they stand for.
  const Result named = Convert({"-e", "UTF-16LE", "Wide.bas"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "[BEGIN Wide.bas|][K]Dim [/]a[BR]\r\n[END]");
}

TEST_F(FaultTest, LineOf50MegabytesConverts) {
  std::string line(50 << 20, 'a');
  for (size_t i = 64; i < line.size(); i += 64) line[i] = ' ';  // spaces that stay spaces
  WriteAll(work_ / "Long.bas", line);
  const Result result = Convert({"-o", "out.htm", "Long.bas"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fs::file_size(work_ / "out.htm"), std::string("[BEGIN Long.bas|][END]").size() + line.size());
}

TEST_F(FaultTest, OutputsThatCannotOrMustNotBeReplaced) {
  fs::create_symlink("Module1.bas", work_ / "soft.htm");
  fs::create_hard_link(work_ / "Module1.bas", work_ / "hard.htm");
  struct Case {
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {"missing/out.htm", "Path not found: missing/out.htm (error 76)"},
      {"soft.htm", "Output would overwrite its input: soft.htm (error 75)"},
      {"hard.htm", "Output would overwrite its input: hard.htm (error 75)"},
      {".", "Path/File access error: . (error 75)"},
  };
  for (const Case& c : cases) {
    const Result result = Convert({"-o", c.output, "Module1.bas"});
    EXPECT_EQ(result.status, 1) << c.output;
    EXPECT_EQ(result.err, "codetint: Module1.bas: " + c.message + "\n");
  }
  EXPECT_EQ(ReadAll(work_ / "Module1.bas"), kSample);
  EXPECT_FALSE(fs::exists(work_ / "missing"));
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), {}), 3);
}

// A device or FIFO is written as it is: replacing it would break what it stands for.
TEST_F(FaultTest, DevicesAndFifosAreWrittenThrough) {
  const Result null = Convert({"-o", "/dev/null", "Module1.bas"});
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const Result standardOutput = Convert({"-o", "/dev/stdout", "Module1.bas"});
  EXPECT_EQ(standardOutput.status, 0) << standardOutput.err;
  EXPECT_EQ(standardOutput.out, std::string("[BEGIN Module1.bas|]") + kSampleCode);

  ASSERT_EQ(::mkfifo((work_ / "pipe.htm").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadAll(work_ / "pipe.htm"); });
  const Result fifo = Convert({"-o", "pipe.htm", "Module1.bas"});
  // A program that died before it opened the pipe would leave the reader waiting for a writer.
  if (const int writer = ::open((work_ / "pipe.htm").c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
  reader.join();
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(received, std::string("[BEGIN Module1.bas|]") + kSampleCode);
  EXPECT_TRUE(fs::is_fifo(work_ / "pipe.htm"));
}

// The shipped program folder with its own scripts.
TEST(ShippedScriptsTest, ListsAndRunsTheShippedScripts) {
  if (!fs::exists(kShippedBin / "Scripts" / "BBCode.vbs")) GTEST_SKIP() << "no shipped scripts";
  const fs::path work = fs::temp_directory_path();
  const Result list = RunProgram(kShippedBin / "codetint", {"--list-scripts"}, work);
  EXPECT_EQ(list.status, 0) << list.err;
  for (const char* script : {"BBCode.vbs\n", "HTML.vbs\n", "HTML Document.vbs\n"}) {
    EXPECT_NE(list.out.find(script), std::string::npos) << list.out;
  }
  const Result bbcode = RunProgram(kShippedBin / "codetint", {"-s", "BBCode.vbs", "-"}, work, "Dim a ' note\n");
  EXPECT_EQ(bbcode.status, 0) << bbcode.err;
  EXPECT_NE(bbcode.out.find("[color="), std::string::npos) << bbcode.out;
  const Result html = RunProgram(kShippedBin / "codetint", {"-"}, work, "Dim a ' note\n");
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_NE(html.out.find("<br>"), std::string::npos) << html.out;
}

}  // namespace
}  // namespace codetint_test
