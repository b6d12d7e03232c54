#include "FileHelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sys/stat.h>

#include "automation/Error.h"
#include "file_test_support.h"

namespace vindral::files {
namespace {

using automation::Error;
using automation::FromUtf8;
using testing_files::RunInChild;
using testing_files::TempFolder;
namespace errors = automation::errors;

// The error a call raises, or number 0 when it raises none.
template <class Call>
Error ErrorOf(Call call) {
  try {
    call();
  } catch (const Error& error) {
    return error;
  }
  return Error(0, u"");
}

TEST(ValidPathTest, AppendsBackslashUnlessPresent) {
  EXPECT_EQ(ValidPath(u"C:\\Program Files"), u"C:\\Program Files\\");
  EXPECT_EQ(ValidPath(u"C:\\"), u"C:\\");
  EXPECT_EQ(ValidPath(u""), u"\\");
  EXPECT_EQ(ValidPath(u"/usr/share/"), u"/usr/share/\\");
}

TEST(GetFileNameTest, TakesTextAfterLastOccurrence) {
  struct Case {
    const char16_t* text;
    const char16_t* match;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"C:\\src\\Module1.bas", u"\\", u"Module1.bas"},
      {u"Form1.frm", u".", u"frm"},
      {u"archive.tar.gz", u".", u"gz"},
      {u"Module1", u".", u"Module1"},
      {u"C:\\src.old\\Module1", u".", u"old\\Module1"},
      {u"C:\\src\\", u"\\", u""},
      {u"", u".", u""},
      {u"a--b--c", u"--", u"-c"},  // starts right after the first character of the match
      {u"Form1.FRM", u"frm", u"Form1.FRM"},  // by character code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileName(c.text, c.match), c.expected) << automation::ToUtf8(c.text);
  }
}

TEST(MatchesPatternTest, FollowsWildcardRulesByCharacterCode) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  };
  const Case cases[] = {
      {u"HTML.vbs", u"*.vbs", true},
      {u"HTML.VBS", u"*.vbs", false},
      {u"HTML.vbs.bak", u"*.vbs", false},
      {u".vbs", u"*.vbs", true},
      {u"a.b.vbs", u"*.*s", true},
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"File7", u"File#", true},
      {u"FileX", u"File#", false},
      {u"b", u"[abc]", true},
      {u"d", u"[abc]", false},
      {u"d", u"[!abc]", true},
      {u"a", u"[!abc]", false},
      {u"m", u"[a-z]", true},
      {u"M", u"[a-z]", false},
      {u"*", u"[*?#[]", true},  // wildcards stand for themselves in a list
      {u"x", u"[*?#[]", false},
      {u"-", u"[-a]", true},
      {u"-", u"[a-]", true},
      {u"b", u"[-a]", false},
      {u"-", u"[!-a]", false},
      {u"ab", u"a[]b", true},  // an empty list stands for no character
      {u"Script1.vbs", u"*[0-9].vbs", true},
      {u"aaab", u"*a*b", true},
      {u"aaa", u"*a*b", false},
      {u"", u"*", true},
      {u"", u"", true},
      {u"x", u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
        << automation::ToUtf8(c.name) << " ~ " << automation::ToUtf8(c.pattern);
  }
}

TEST(MatchesPatternTest, BadPatternIsError93) {
  for (const char16_t* pattern : {u"*.[vb", u"[", u"[!", u"[z-a]"}) {
    EXPECT_EQ(ErrorOf([&] { MatchesPattern(u"name", pattern); }).Number(), errors::InvalidPatternString)
        << automation::ToUtf8(pattern);
  }
}

class ListFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("b.vbs", "");
    folder_.Write("A.vbs", "");
    folder_.Write("LOUD.VBS", "");
    folder_.Write("notes.txt", "");
    folder_.Write(".hidden.vbs", "");
    testing_files::fs::create_directory(folder_.path() / "sub.vbs");
  }
  std::vector<Text> List(TextView pattern, int32_t attributes) {
    return ListFolder(FromUtf8(folder_.path().string()), pattern, attributes);
  }
  TempFolder folder_;
};

TEST_F(ListFolderTest, OrdinaryFilesMatchingPatternSortedIgnoringCase) {
  EXPECT_EQ(List(u"*.vbs", 0), (std::vector<Text>{u"A.vbs", u"b.vbs"}));
  EXPECT_EQ(List(u"*", 0), (std::vector<Text>{u"A.vbs", u"b.vbs", u"LOUD.VBS", u"notes.txt"}));
}

TEST_F(ListFolderTest, AttributeBitsAddHiddenFilesAndFolders) {
  EXPECT_EQ(List(u"*.vbs", 16), (std::vector<Text>{u"A.vbs", u"b.vbs", u"sub.vbs"}));
  EXPECT_EQ(List(u"*.vbs", 2), (std::vector<Text>{u".hidden.vbs", u"A.vbs", u"b.vbs"}));
}

TEST_F(ListFolderTest, BackslashesAndTrailingSeparatorReachTheSameFolder) {
  Text folder = FromUtf8(folder_.path().string());
  std::replace(folder.begin(), folder.end(), u'/', u'\\');
  EXPECT_EQ(ListFolder(folder + u"\\", u"*.vbs", 0), (std::vector<Text>{u"A.vbs", u"b.vbs"}));
}

TEST_F(ListFolderTest, MissingFolderIsEmptyButBadPatternStillFails) {
  EXPECT_TRUE(ListFolder(folder_.Path("missing"), u"*", 0).empty());
  EXPECT_TRUE(ListFolder(folder_.Path("notes.txt"), u"*", 0).empty());
  EXPECT_EQ(ErrorOf([&] { ListFolder(folder_.Path("missing"), u"[a", 0); }).Number(),
            errors::InvalidPatternString);
}

class ReadFileTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(ReadFileTest, ReadsBytesUnchangedAndDecodesThemAsAnsi) {
  using namespace std::string_literals;
  const std::string bytes = "\xEF\xBB\xBFx\xE9\r\ny\nz\0end"s;
  folder_.Write("in.bas", bytes);
  const std::string read = ReadBytes(folder_.Path("in.bas"));
  EXPECT_EQ(read, bytes);
  // No byte-order mark is recognised and line ends stay as they are.
  const Text text = ReadFile(folder_.Path("in.bas"));
  EXPECT_EQ(text.substr(0, 9), u"\u00EF\u00BB\u00BFx\u00E9\r\ny\n");
  EXPECT_EQ(text.size(), read.size());
}

// A large file read in stretches by several threads: every byte in its place, an odd size.
TEST_F(ReadFileTest, LargeFileReadByThreadsIsTheSameBytes) {
  std::string bytes(kParallelReadBytes + 3 * (size_t{1} << 20) + 7, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 12));
  folder_.Write("large.bas", bytes);
  for (size_t threads : {1, 3, 16}) EXPECT_TRUE(ReadBytes(folder_.Path("large.bas"), threads).View() == bytes);
}

// Reading creates nothing: the folder holds afterwards what it held before.
TEST_F(ReadFileTest, FailuresAreNumberedFileErrorsNamingThePath) {
  namespace fs = testing_files::fs;
  fs::create_directory(folder_.path() / "sub");
  folder_.Write("plain", "");
  fs::create_symlink(folder_.path() / "gone.bas", folder_.path() / "link.bas");
  Text backslashed = folder_.Path("sub/new.bas");
  std::replace(backslashed.begin(), backslashed.end(), u'/', u'\\');
  struct Case {
    Text path;
    int32_t number;
    Text said;  // what the description says after the path
  };
  const Case cases[] = {
      {folder_.Path("new.bas"), errors::FileNotFound, u""},
      {backslashed, errors::FileNotFound, u""},
      {folder_.Path("link.bas"), errors::FileNotFound, u""},  // a link to nothing
      {folder_.Path("missing/x.bas"), errors::PathNotFound, u""},
      {folder_.Path("plain/x.bas"), errors::PathNotFound, u" (a part of the path is not a folder)"},
      {folder_.Path("sub"), errors::PathFileAccessError, u""},
      {u"", errors::PathFileAccessError, u"no path was given"},
  };
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = entries();
  for (const Case& c : cases) {
    const Error error = ErrorOf([&] { ReadFile(c.path); });
    EXPECT_EQ(error.Number(), c.number) << automation::ToUtf8(c.path);
    // The path as the system spells it: a "\\" given is shown as "/".
    Text shown = c.path;
    std::replace(shown.begin(), shown.end(), u'\\', u'/');
    EXPECT_EQ(error.Description(), automation::StandardDescription(c.number) + u": " + shown + c.said);
  }
  EXPECT_EQ(entries(), before);
}

// A bare name lies in the working folder.
TEST_F(ReadFileTest, MissingBareNameIsFileNotFound) {
  const int number = RunInChild([&] {
    if (::chdir(folder_.Native("").c_str()) != 0) return 1;
    return static_cast<int>(ErrorOf([] { ReadFile(u"new.bas"); }).Number());
  });
  EXPECT_EQ(number, errors::FileNotFound);
  EXPECT_EQ(folder_.EntryCount(), 0u);
}

TEST_F(ReadFileTest, BackslashPathReadsTheFile) {
  testing_files::fs::create_directory(folder_.path() / "sub");
  folder_.Write("sub/m.bas", "abc");
  Text path = folder_.Path("sub/m.bas");
  std::replace(path.begin(), path.end(), u'/', u'\\');
  EXPECT_EQ(ReadFile(path), u"abc");
}

TEST_F(ReadFileTest, UnreadableFileIsPermissionDenied) {
  folder_.Write("secret.bas", "x");
  ::chmod(folder_.Native("secret.bas").c_str(), 0);
  const Text path = folder_.Path("secret.bas");
  const int number = RunInChild(
      [&] {
        try {
          ReadFile(path);
        } catch (const Error& error) {
          return error.Number();
        }
        return 0;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(number, errors::PermissionDenied);
}

}  // namespace
}  // namespace vindral::files
