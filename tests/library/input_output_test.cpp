#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unicode/ucnv.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <thread>

#include "automation/CodePage.h"

#include "automation/Error.h"
#include "file_test_support.h"
#include "vindral/InputText.h"
#include "vindral/OutputFile.h"

namespace vindral {
namespace {

using automation::Error;
using automation::Text;
using automation::TextView;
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
      {"\xEF\xBB\xBF" "a\xE9\xC3\xA9", "", u"a\uFFFD\u00E9"},  // after a mark, what is broken is U+FFFD
      // Without a mark: valid UTF-8 with a multi-byte sequence is UTF-8, anything else 1252.
      {"' caf\xC3\xA9\n\xE2\x82\xAC", "", u"' caf\u00E9\r\n\u20AC"},
      {"\xF0\x9F\x98\x80", "", u"\U0001F600"},
      {"' caf\xE9 \x80", "", u"' caf\u00E9 \u20AC"},
      {"\xC3\xA9 \xE9", "", u"\u00C3\u00A9 \u00E9"},  // one stray byte makes it all 1252
      {"\xC0\xAF", "", u"\u00C0\u00AF"},                // overlong form
      {"\xED\xA0\x80", "", u"\u00ED\u00A0\u20AC"},    // an encoded surrogate half
      {"\xF4\x90\x80\x80", "", u"\u00F4\u0090\u20AC\u20AC"},  // above U+10FFFF
      {"x\xE2\x82", "", u"x\u00E2\u201A"},              // cut short
      {"\xC3\xA9", "windows-1252", u"\u00C3\u00A9"},    // a named code page beats the guess
      {"a\x80\n\x81\xC3\xA9\r\n", "cp1252", u"a\u20AC\r\n\u0081\u00C3\u00A9\r\n"},
      // A UTF-16 mark, either order, beats a named code page too.
      {std::string("\xFF\xFE" "a\0\x16\x04\n\0", 8), "", u"a\u0416\r\n"},
      {std::string("\xFE\xFF\0a\x04\x16", 6), "windows-1251", u"a\u0416"},
      {std::string("\xFF\xFE" "a\0b", 5), "", u"a\uFFFD"},  // an odd last byte
  };
  for (const Case& c : cases) EXPECT_EQ(InputTextFromBytes(c.bytes, c.codePage), c.expected) << c.bytes;
  EXPECT_EQ(ErrorNumberOf([] { InputTextFromBytes("x", "no-such-code-page"); }), errors::InvalidProcedureCall);
}

// ICU's strict UTF-8 decoder as the reference for which bytes are UTF-8, on bytes that put
// multi-byte sequences, broken or whole, at every place of a vector block.
TEST(InputTextTest, Utf8IsChosenExactlyWhenIcuDecodesWithoutError) {
  const char* kPieces[] = {"a", " ", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE9", "\xC3",
                           "\xED\xBF\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xE0\x9F\x80", "\x80"};
  std::mt19937 random(7);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* strict = ucnv_open("UTF-8", &status);
  ucnv_setToUCallBack(strict, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 40, 'x');
    for (size_t k = 0, pieces = random() % 3; k < pieces; ++k) {
      bytes.insert(random() % (bytes.size() + 1), kPieces[random() % std::size(kPieces)]);
    }
    Text reference(bytes.size() + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(strict, reference.data(), static_cast<int32_t>(reference.size()), bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    reference.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
    const bool multiByte = std::any_of(bytes.begin(), bytes.end(), [](char b) { return b & 0x80; });
    const Text expected = U_SUCCESS(status) && multiByte ? reference : automation::DecodeAnsi(bytes);
    ASSERT_EQ(InputTextFromBytes(bytes), WithCrLfLineEnds(expected)) << bytes;
  }
  ucnv_close(strict);
}

TEST(InputTextTest, SourceExtensionsInAnyLetterCase) {
  for (const char16_t* accepted : {u"frm", u"bas", u"cls", u"ctl", u"vb", u"FRM", u"Bas", u"CLS", u"cTl", u"VB"}) {
    EXPECT_TRUE(IsSourceExtension(accepted)) << automation::ToUtf8(accepted);
  }
  for (const char16_t* refused : {u"", u"txt", u"bas ", u"frmx", u"v", u"old\\Module1", u"b\u0100s", u"\u0192rm"}) {
    EXPECT_FALSE(IsSourceExtension(refused)) << automation::ToUtf8(refused);
  }
}

TEST(InputTextTest, MissingInputIsAnErrorAndCreatesNothing) {
  TempFolder folder;
  EXPECT_EQ(ErrorNumberOf([&] { ReadInputFile(folder.Path("a.bas")); }), errors::FileNotFound);
  EXPECT_FALSE(fs::exists(folder.path() / "a.bas"));
  EXPECT_EQ(ErrorNumberOf([&] { ReadInputFile(folder.Path("no folder/a.bas")); }), errors::PathNotFound);
  folder.Write("b.bas", "\xEF\xBB\xBFSub A\n");
  EXPECT_EQ(ReadInputFile(folder.Path("b.bas")), u"Sub A\r\n");
}

// Pipes and /proc files report a size of 0: only the end of the file ends the reading.
TEST(InputTextTest, InputsAreReadToTheirEndWhateverSizeTheyReport) {
  TempFolder folder;
  const std::string source(100000, 'x');
  ASSERT_EQ(::mkfifo(folder.Native("pipe.bas").c_str(), 0600), 0);
  std::thread writer([&] { folder.Write("pipe.bas", source); });
  EXPECT_EQ(ReadInputFile(folder.Path("pipe.bas")), automation::FromUtf8(source));
  writer.join();

  std::ifstream proc("/proc/version", std::ios::binary);
  const std::string version((std::istreambuf_iterator<char>(proc)), {});
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(ReadInputFile(u"/proc/version"), InputTextFromBytes(version));
}

// Text holding U+0000 after decoding is no VB source; the bytes that decode to it do not matter.
TEST(InputTextTest, TextHoldingNulCharactersIsRefused) {
  TempFolder folder;
  folder.Write("nul.bas", std::string(5000, '\0'));
  folder.Write("wide.bas", std::string("x\0\r\0\n\0", 6));
  folder.Write("marked.bas", std::string("\xFF\xFEx\0\0\0", 6));  // UTF-16 with a NUL character
  folder.Write("named.bas", std::string("x\0\0\0", 4));
  for (const char* name : {"nul.bas", "wide.bas", "marked.bas"}) {
    const Text path = folder.Path(name);
    try {
      ReadInputFile(path);
      ADD_FAILURE() << name << ": no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.Number(), 321);
      EXPECT_EQ(error.Description(), u"Invalid file format: " + path +
                                         u" holds NUL characters, which no VB source does (a binary file, or "
                                         u"UTF-16 text without a byte-order mark)");
    }
  }
  auto errorOf = [](TextView path, std::string_view codePage = {}) {
    try {
      ReadInputFile(path, codePage);
    } catch (const Error& error) {
      return error.Number();
    }
    return 0;
  };
  // The path as the system spells it, as other file errors name it.
  Text backslashed = folder.Path("nul.bas");
  backslashed[backslashed.rfind(u'/')] = u'\\';
  try {
    ReadInputFile(backslashed);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.Description().rfind(u"Invalid file format: " + folder.Path("nul.bas") + u" holds", 0), 0u);
  }
  EXPECT_EQ(errorOf(folder.Path("named.bas"), "UTF-16LE"), 321);
  EXPECT_EQ(ReadInputFile(folder.Path("wide.bas"), "UTF-16LE"), u"x\r\n");
  EXPECT_EQ(errorOf(u"/proc/self/cmdline"), 321);  // its arguments end in NUL
  // Straight into a builder: refused before the text counts, so the builder keeps what it held.
  StringBuilder builder;
  builder.Append(u"keep");
  EXPECT_THROW(AppendInputFile(builder, folder.Path("wide.bas")), Error);
  EXPECT_THROW(AppendInputText(builder, std::string("a\0", 2), {}, u"standard input"), Error);
  EXPECT_EQ(builder.ToString(), u"keep");
  AppendInputFile(builder, folder.Path("wide.bas"), "UTF-16LE");
  EXPECT_EQ(builder.ToString(), u"keepx\r\n");
  // Decoding alone refuses nothing: reading a source for conversion does.
  AppendInputText(builder, std::string("\0", 1));
  EXPECT_EQ(builder.ToString(), Text(u"keepx\r\n") + u'\0');
  EXPECT_EQ(InputTextFromBytes(std::string(3, '\0')), Text(3, u'\0'));
}

TEST(InputTextTest, FolderAsInputSaysSo) {
  TempFolder folder;
  fs::create_directory(folder.path() / "Project.vb");
  try {
    ReadInputFile(folder.Path("Project.vb"));
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.Number(), errors::PathFileAccessError);
    EXPECT_EQ(error.Description(), u"Path/File access error: " + folder.Path("Project.vb") + u" is a folder, not a file");
  }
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
  const Text document = u"\u00A0\u00A0x\u20AC\u03A9\U0001F600\r\n";
  WriteOutputFile(folder_.Path("out.htm"), document);
  EXPECT_EQ(folder_.Read("out.htm"), "\xC2\xA0\xC2\xA0x\xE2\x82\xAC\xCE\xA9\xF0\x9F\x98\x80\r\n");
  WriteOutputFile(folder_.Path("out.htm"), document, FileSet(), OutputEncoding("windows-1252"));
  EXPECT_EQ(folder_.Read("out.htm"), "\xA0\xA0x\x80&#937;&#128512;\r\n");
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

TEST_F(OutputFileTest, DanglingAndChainedLinksCreateTheirTarget) {
  fs::create_directory(folder_.path() / "real");
  fs::create_symlink("real/target.htm", folder_.path() / "dangling.htm");
  fs::create_symlink("dangling.htm", folder_.path() / "chain.htm");
  entriesBefore_ = 4;
  WriteFileAtomically(folder_.Path("chain.htm"), "through two links");
  EXPECT_TRUE(fs::is_symlink(folder_.path() / "chain.htm"));
  EXPECT_TRUE(fs::is_symlink(folder_.path() / "dangling.htm"));
  EXPECT_EQ(folder_.Read("real/target.htm"), "through two links");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path() / "real"), {}), 1);
  ExpectOldFileIntact();
}

// Replacing a device or FIFO by a regular file would break what it stands for (once, /dev/null).
TEST_F(OutputFileTest, DevicesAndFifosAreWrittenThrough) {
  EXPECT_FALSE(IsReplacedAtomically(u"/dev/null"));
  WriteFileAtomically(u"/dev/null", "discarded");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  ASSERT_EQ(::mkfifo(folder_.Native("pipe.htm").c_str(), 0600), 0);
  entriesBefore_ = 2;
  EXPECT_FALSE(IsReplacedAtomically(folder_.Path("pipe.htm")));
  EXPECT_TRUE(IsReplacedAtomically(folder_.Path("out.htm")));
  EXPECT_TRUE(IsReplacedAtomically(folder_.Path("new.htm")));
  std::string received;
  std::thread reader([&] { received = folder_.Read("pipe.htm"); });
  WriteOutputFile(folder_.Path("pipe.htm"), Text(200000, u'\u00A0'));
  reader.join();
  EXPECT_EQ(received.size(), 400000u);
  EXPECT_TRUE(fs::is_fifo(folder_.path() / "pipe.htm"));

  // A reader that goes away early ends the write with an error, not the process with SIGPIPE.
  std::thread leaver([&] {
    const int fd = ::open(folder_.Native("pipe.htm").c_str(), O_RDONLY);
    char some[16];
    EXPECT_GT(::read(fd, some, sizeof some), 0);
    ::close(fd);
  });
  EXPECT_EQ(ErrorNumberOf([&] { WriteOutputFile(folder_.Path("pipe.htm"), Text(1 << 22, u'x')); }),
            errors::DeviceIOError);
  leaver.join();
  ExpectOldFileIntact();
}

// Pieces handed on together reach a file, a FIFO, or a limit that cuts a write short, as they
// would one at a time: in order, none lost (also more pieces than one system call takes, and
// empty ones), and past the limit the old file is kept.
TEST_F(OutputFileTest, GatheredPiecesArriveInOrder) {
  std::vector<std::string> texts;
  for (size_t k = 0; k < 150; ++k) texts.push_back(std::string(k % 7 == 0 ? 0 : k * 997 % 70000, char('a' + k % 26)));
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string expected = "head";
  for (std::string_view piece : pieces) expected += piece;
  expected += "tail";
  const auto produce = [&](const ByteWriter& write, const ByteGatherer& gather) {
    write("head");
    gather(std::span(pieces).first(100));
    gather(std::span(pieces).subspan(100));
    write("tail");
  };

  WriteFileAtomically(folder_.Path("out.htm"), produce, FileSet());
  EXPECT_EQ(folder_.Read("out.htm"), expected);

  ASSERT_EQ(::mkfifo(folder_.Native("pipe.htm").c_str(), 0600), 0);
  entriesBefore_ = 2;
  std::string received;
  std::thread reader([&] { received = folder_.Read("pipe.htm"); });
  WriteFileAtomically(folder_.Path("pipe.htm"), produce, FileSet());
  reader.join();
  EXPECT_EQ(received, expected);

  folder_.Write("out.htm", kOld);
  const int number = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100001, 100001};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 121;
    return ErrorNumberOf([&] { WriteFileAtomically(folder_.Path("out.htm"), produce, FileSet()); });
  });
  EXPECT_EQ(number, errors::DiskFull);
  ExpectOldFileIntact();
}

// A large file writes gathered pieces behind the caller, who keeps them only for as many calls as
// may be pending: the call that many calls later, a call with no pieces, the writer and the end
// each wait for them.
TEST_F(OutputFileTest, GatheredPiecesAreWrittenWithinThePendingCalls) {
  static_assert(kGatheredCallsPending == 2);
  std::string first(3 << 20, 'a'), second(1 << 20, 'b'), third(1 << 20, 'c'), fourth(1 << 20, 'd');
  WriteFileAtomically(
      folder_.Path("out.htm"),
      [&](const ByteWriter& write, const ByteGatherer& gather) {
        const std::string_view firstPieces[] = {first, first};
        gather(firstPieces);
        gather({});
        first.assign(first.size(), 'x');
        const std::string_view secondPieces[] = {second};
        gather(secondPieces);
        write("!");
        second.assign(second.size(), 'y');
        const std::string_view thirdPieces[] = {third};
        const std::string_view fourthPieces[] = {fourth};
        gather(thirdPieces);
        gather(fourthPieces);
        gather(secondPieces);
        third.assign(third.size(), 'z');
      },
      FileSet());
  EXPECT_EQ(folder_.Read("out.htm"), std::string(6 << 20, 'a') + std::string(1 << 20, 'b') + "!" +
                                         std::string(1 << 20, 'c') + std::string(1 << 20, 'd') +
                                         std::string(1 << 20, 'y'));
}

// A run killed in the middle of writing leaves the old file whole and nothing else.
TEST_F(OutputFileTest, KillDuringTheWriteLeavesNoTemporaryFile) {
  const Text path = folder_.Path("out.htm");
  for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
    const int status = RunInChild([&] {
      WriteFileAtomically(
          path,
          [&](const ByteWriter& write) {
            write(std::string(1 << 20, 'x'));
            ::raise(signal);
            write("never");
          },
          FileSet());
      return 0;
    });
    EXPECT_EQ(status, 128 + signal);
    ExpectOldFileIntact();
  }
}

// Where a file system has no unnamed files, a named one may stay behind a kill: the next write
// into that folder removes it, but not one whose writer still runs, nor files of other names.
TEST_F(OutputFileTest, NextWriteRemovesWhatAKilledRunLeft) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string left = ".out.htm.vindral-" + std::to_string(gone) + "-3.tmp";
  const std::string running = ".out.htm.vindral-" + std::to_string(::getpid()) + "-9.tmp";
  for (const std::string& name : {left, running, std::string(".notes.tmp"), std::string(".x.vindral-1-a.tmp")}) {
    folder_.Write(name, "partial");
  }
  WriteFileAtomically(folder_.Path("out.htm"), "new");
  EXPECT_EQ(folder_.Read("out.htm"), "new");
  EXPECT_FALSE(fs::exists(folder_.path() / left));
  EXPECT_TRUE(fs::exists(folder_.path() / running));
  EXPECT_EQ(folder_.EntryCount(), 4u);
}

TEST_F(OutputFileTest, RefusesToOverwriteAnInputUnderAnyName) {
  fs::create_hard_link(folder_.path() / "out.htm", folder_.path() / "hard.bas");
  entriesBefore_ = 2;
  fs::create_symlink(folder_.path() / "hard.bas", folder_.path() / "soft.htm");
  entriesBefore_ = 3;
  const Text inputs[] = {folder_.Path("other.bas"), folder_.Path("hard.bas")};
  for (const Text& output : {folder_.Path("out.htm"), folder_.Path("./out.htm"), folder_.Path("soft.htm")}) {
    EXPECT_EQ(ErrorNumberOf([&] { WriteFileAtomically(output, "new", inputs); }), errors::PathFileAccessError);
    EXPECT_EQ(ErrorNumberOf([&] { WriteOutputFile(output, u"new", FileSet(inputs)); }), errors::PathFileAccessError);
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

// A large old file is held open until the rename and let go of on a thread of its own; what it
// holds stays whole until then, and a file that another link still names stays with that link.
TEST_F(OutputFileTest, LargeOldFileStaysWholeUntilReplaced) {
  // One held and freed on a thread, and one that a helper process frees.
  for (size_t size : {size_t{3} << 20, size_t{9} << 20}) {
    std::string large(size, '\0');
    for (size_t k = 0; k < large.size(); ++k) large[k] = static_cast<char>('a' + k * 7 % 26);
    folder_.Write("out.htm", large);
    const Text path = folder_.Path("out.htm");

    EXPECT_EQ(ErrorNumberOf([&] {
                WriteFileAtomically(
                    path,
                    [&](const ByteWriter& write) {
                      write(std::string(2 << 20, 'x'));
                      EXPECT_EQ(folder_.Read("out.htm"), large);
                      automation::Raise(errors::DiskFull);
                    },
                    FileSet());
              }),
              errors::DiskFull);
    EXPECT_EQ(folder_.Read("out.htm"), large);
    EXPECT_EQ(folder_.EntryCount(), 1u);

    fs::create_hard_link(folder_.path() / "out.htm", folder_.path() / "kept.htm");
    WriteFileAtomically(path, "new");
    EXPECT_EQ(folder_.Read("out.htm"), "new");
    EXPECT_EQ(folder_.Read("kept.htm"), large);
    fs::remove(folder_.path() / "kept.htm");

    folder_.Write("out.htm", large);
    for (int round = 0; round < 3; ++round) {
      WriteFileAtomically(path, large + std::to_string(round));
      EXPECT_EQ(folder_.Read("out.htm"), large + std::to_string(round));
    }
    EXPECT_EQ(folder_.EntryCount(), 1u);
    fs::remove(folder_.path() / "out.htm");
  }
}

TEST_F(OutputFileTest, LargeFileTakesTheSpaceOfItsBytesOnly) {
  // Written in pieces, as a conversion writes: space allocated ahead of the writes must not
  // outlast them, nor show in the file's length.
  std::string text;
  for (size_t k = 0; text.size() < (3 << 20) + 5; ++k) text += std::to_string(k) + "\r\n";
  const Text path = folder_.Path("out.htm");
  WriteFileAtomically(
      path,
      [&](const ByteWriter& write) {
        for (size_t at = 0; at < text.size(); at += 100000) write(std::string_view(text).substr(at, 100000));
      },
      FileSet());
  EXPECT_EQ(folder_.Read("out.htm"), text);
  struct stat info;
  ASSERT_EQ(::stat((folder_.path() / "out.htm").c_str(), &info), 0);
  EXPECT_LE(static_cast<size_t>(info.st_blocks) * 512, text.size() + (64 << 10));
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
