#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "automation/Error.h"
#include "file_test_support.h"
#include "vindral/InputText.h"
#include "vindral/OutputFile.h"

namespace vindral {
namespace {

using automation::Error;
using automation::Text;
using testing_files::RunInChild;
using testing_files::TempFolder;
namespace errors = automation::errors;
namespace fs = std::filesystem;

template <class Call>
int32_t ErrorNumberOf(Call call) {
  try {
    call();
  } catch (const Error& error) {
    return error.Number();
  }
  return 0;
}

TEST(InputTextTest, LineFeedsAloneBecomeCrLf) {
  struct Case {
    const char16_t* typed;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"a\nb\n", u"a\r\nb\r\n"},
      {u"\n\n", u"\r\n\r\n"},
      {u"a\r\nb", u"a\r\nb"},
      {u"a\rb", u"a\rb"},        // a lone CR is an ordinary character
      {u"a\r\r\nb", u"a\r\r\nb"},
      {u"a\r\n\nb", u"a\r\n\r\nb"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCrLfLineEnds(c.typed), c.expected) << automation::ToUtf8(c.typed);
}

TEST(InputTextTest, DecodesByMarkOrCodePageThenFixesLineEnds) {
  struct Case {
    std::string bytes;
    std::string codePage;
    Text expected;
  };
  const Case cases[] = {
      {"x\xE9\ny", "", u"x\u00E9\r\ny"},
      {"\xEF\xBB\xBF' caf\xC3\xA9\n", "", u"' caf\u00E9\r\n"},
      {"\xEF\xBB\xBF\xD0\x96", "windows-1251", u"\u0416"},  // the mark wins over a named code page
      {"\xC6\n", "windows-1251", u"\u0416\r\n"},
      {"\xEF\xBB", "", u"\u00EF\u00BB"},  // a partial mark is ordinary text
  };
  for (const Case& c : cases) EXPECT_EQ(InputTextFromBytes(c.bytes, c.codePage), c.expected) << c.bytes;
  EXPECT_EQ(ErrorNumberOf([] { InputTextFromBytes("x", "no-such-code-page"); }), errors::InvalidProcedureCall);
}

TEST(InputTextTest, MissingInputIsAnErrorAndCreatesNothing) {
  TempFolder folder;
  EXPECT_EQ(ErrorNumberOf([&] { ReadInputFile(folder.Path("a.bas")); }), errors::FileNotFound);
  EXPECT_FALSE(fs::exists(folder.path() / "a.bas"));
  EXPECT_EQ(ErrorNumberOf([&] { ReadInputFile(folder.Path("no folder/a.bas")); }), errors::PathNotFound);
  folder.Write("b.bas", "\xEF\xBB\xBFSub A\n");
  EXPECT_EQ(ReadInputFile(folder.Path("b.bas")), u"Sub A\r\n");
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("out.htm", kOld); }
  void ExpectOldFileIntact() {
    EXPECT_EQ(folder_.Read("out.htm"), kOld);
    EXPECT_EQ(folder_.EntryCount(), entriesBefore_) << "a temporary file was left behind";
  }
  static constexpr const char* kOld = "old output that is longer than the new one";
  TempFolder folder_;
  size_t entriesBefore_ = 1;
};

TEST_F(OutputFileTest, ReplacesOldFileWithExactlyTheEncodedDocument) {
  ::chmod(folder_.Native("out.htm").c_str(), 0640);
  WriteOutputFile(folder_.Path("out.htm"), u"\u00A0\u00A0x\u20AC\u03A9\r\n");
  EXPECT_EQ(folder_.Read("out.htm"), "\xA0\xA0x\x80&#937;\r\n");
  EXPECT_EQ(fs::status(folder_.path() / "out.htm").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(folder_.EntryCount(), 1u);
}

TEST_F(OutputFileTest, WritesNewFileAndThroughSymbolicLinks) {
  WriteFileAtomically(folder_.Path("new.htm"), "new");
  EXPECT_EQ(folder_.Read("new.htm"), "new");
  fs::create_symlink(folder_.path() / "out.htm", folder_.path() / "link.htm");
  WriteFileAtomically(folder_.Path("link.htm"), "via link");
  EXPECT_TRUE(fs::is_symlink(folder_.path() / "link.htm"));
  EXPECT_EQ(folder_.Read("out.htm"), "via link");
}

TEST_F(OutputFileTest, RefusesToOverwriteAnInputUnderAnyName) {
  fs::create_hard_link(folder_.path() / "out.htm", folder_.path() / "hard.bas");
  entriesBefore_ = 2;
  const Text inputs[] = {folder_.Path("other.bas"), folder_.Path("hard.bas")};
  for (const Text& output : {folder_.Path("out.htm"), folder_.Path("./out.htm")}) {
    EXPECT_EQ(ErrorNumberOf([&] { WriteFileAtomically(output, "new", inputs); }), errors::PathFileAccessError);
  }
  ExpectOldFileIntact();
}

TEST_F(OutputFileTest, BadTargetsFailWithFileErrorsNamingThePath) {
  fs::create_directory(folder_.path() / "sub");
  entriesBefore_ = 2;
  struct Case {
    Text path;
    int32_t number;
  };
  const Case cases[] = {
      {folder_.Path("missing/out.htm"), errors::PathNotFound},
      {folder_.Path("out.htm/x.htm"), errors::PathNotFound},
      {folder_.Path("sub"), errors::PathFileAccessError},
      {u"", errors::PathFileAccessError},
  };
  for (const Case& c : cases) {
    try {
      WriteFileAtomically(c.path, "new");
      ADD_FAILURE() << "no error for " << automation::ToUtf8(c.path);
    } catch (const Error& error) {
      EXPECT_EQ(error.Number(), c.number) << automation::ToUtf8(c.path);
      EXPECT_NE(error.Description().find(c.path), Text::npos);
    }
  }
  ExpectOldFileIntact();
}

TEST_F(OutputFileTest, UnwritableFolderIsPermissionDeniedAndKeepsOldFile) {
  ::chmod(folder_.path().c_str(), 0555);
  const Text path = folder_.Path("out.htm");
  const int number = RunInChild(
      [&] { return ErrorNumberOf([&] { WriteFileAtomically(path, "new"); }); }, /*unprivileged=*/true);
  ::chmod(folder_.path().c_str(), 0755);
  EXPECT_EQ(number, errors::PermissionDenied);
  ExpectOldFileIntact();
}

TEST_F(OutputFileTest, WriteFailingMidwayKeepsOldFile) {
  const Text path = folder_.Path("out.htm");
  const int number = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 121;
    return ErrorNumberOf([&] { WriteFileAtomically(path, std::string(100000, 'x')); });
  });
  EXPECT_EQ(number, errors::DiskFull);
  ExpectOldFileIntact();
}

}  // namespace
}  // namespace vindral
