// A source file decoded a stretch at a time, on one worker and on several, against the same file
// read whole and decoded in one go: the same text, capacity and error for files that put every
// kind of byte at every stretch edge, with the UTF-8 guess overturned far into the file, and for
// files that change between the workers' two readings.
#include "StreamedInput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "automation/Error.h"
#include "automation/Interruption.h"
#include "file_test_support.h"
#include "ParallelConversion.h"
#include "ParallelTasks.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"

namespace vindral {
namespace {

using automation::Error;
using automation::Text;
using automation::TextView;
using testing_files::TempFolder;

constexpr ByteLoop kAllLoops[] = {ByteLoop::Plain, ByteLoop::Sse2, ByteLoop::Avx2};
// One worker, and several: up to more than a small file has stretches.
constexpr size_t kWorkerCounts[] = {1, 2, 3, 5};

struct Outcome {
  Text text;
  int32_t capacity = 0;
  int32_t error = 0;
  Text description;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "error " << o.error << " (" << automation::ToUtf8(o.description) << "), capacity " << o.capacity
       << ", " << o.text.size() << " units";
  for (size_t i = 0; i < std::min<size_t>(o.text.size(), 300); ++i)
    *out << ' ' << std::hex << static_cast<unsigned>(o.text[i]) << std::dec;
}

// What AppendInputFileWith leaves in a builder that held some text already.
Outcome AppendTo(TextView path, std::string_view codePage, const StreamOptions& options, int32_t chunk = 0) {
  StringBuilder builder;
  if (chunk > 0) builder.SetChunkSize(chunk);
  builder.Append(u"kept");
  Outcome outcome;
  try {
    AppendInputFileWith(builder, path, codePage, options);
  } catch (const Error& error) {
    outcome.error = error.Number();
    outcome.description = error.Description();
  }
  outcome.text = builder.ToString();
  outcome.capacity = builder.Capacity();
  return outcome;
}

StreamOptions Whole() {
  StreamOptions options;
  options.stream = false;
  return options;
}

StreamOptions Stretches(size_t bytes, ByteLoop loop = WidestByteLoop(), size_t workers = 0) {
  StreamOptions options;
  options.stretchBytes = bytes;
  options.loop = loop;
  options.workers = workers;
  return options;
}

// Workers and byte loop of one reading.
struct Run {
  size_t workers;
  ByteLoop loop;
};

// Every byte loop on one worker, then one reading on several, their count (2 to 5) and loop taken
// in turn: what several add is where their stretches meet, which the stretches' size sets.
std::vector<Run> RunsFor(size_t turn) {
  std::vector<Run> runs;
  for (ByteLoop loop : kAllLoops) runs.push_back({1, loop});
  runs.push_back({2 + turn % 4, kAllLoops[turn / 4 % std::size(kAllLoops)]});
  return runs;
}

// Whether the stretches take `bytes`: not UTF-16 by its mark, nor broken UTF-8 after a UTF-8
// mark, nor bytes without a mark in a code page ICU decodes.
StreamOutcome ExpectedOutcome(std::string_view bytes, std::string_view codePage) {
  const bool utf8Mark = bytes.starts_with(kUtf8Mark);
  if (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark) ||
      (utf8Mark && SourceDecoder(bytes.substr(3)).Utf8() == Utf8Check::Invalid) ||
      (!utf8Mark && !codePage.empty() && codePage != "windows-1252"))
    return StreamOutcome::NeedsWholeFile;
  return bytes.find('\0') != std::string_view::npos ? StreamOutcome::HoldsNul : StreamOutcome::Appended;
}

// What ConvertStreamed hands on for a file: the texts, and its outcome or error.
struct Handed {
  std::vector<Text> texts;
  StreamOutcome outcome = StreamOutcome::Appended;
  int32_t error = 0;
};

Handed HandedOn(TextView path, std::string_view codePage, const StreamOptions& options) {
  Handed handed;
  try {
    files::InputFile file(path);
    handed.outcome = ConvertStreamed(file, codePage, [&](TextView text, TextView) { handed.texts.emplace_back(text); }, options);
  } catch (const Error& error) {
    handed.error = error.Number();
  }
  return handed;
}

// The texts a streamed conversion hands on make the text the file loads as (after AppendTo's
// "kept"), each but the last ending with a line end behind which no line goes on; a file the
// stretches do not take hands on nothing, and one with a NUL stops before it.
void ExpectHandedAsLoaded(const Handed& handed, const Outcome& whole, StreamOutcome expected,
                          const std::string& context) {
  Text joined;
  for (size_t t = 0; t < handed.texts.size(); ++t) {
    const Text& text = handed.texts[t];
    joined += text;
    if (t + 1 == handed.texts.size()) break;
    ASSERT_TRUE(TextView(text).ends_with(u"\r\n") && !PreviousLineMayGoOn(text, text.size()))
        << context << ": text " << t << " ends " << automation::ToUtf8(text.substr(text.size() - std::min<size_t>(text.size(), 8)));
  }
  if (whole.error != 0 && expected == StreamOutcome::Appended) {  // too long for a builder
    ASSERT_EQ(handed.error, whole.error) << context;
    return;
  }
  ASSERT_EQ(handed.error, 0) << context;
  ASSERT_EQ(handed.outcome, expected) << context;
  if (expected == StreamOutcome::NeedsWholeFile) {
    ASSERT_TRUE(handed.texts.empty()) << context;
  }
  if (expected == StreamOutcome::Appended) {
    ASSERT_EQ(joined, whole.text.substr(4)) << context;
  }
}

// Each file against its whole-buffer decoding, in stretches of every size in `sizes`, on one
// worker and on several, by every byte loop, for each of `codePages` (one that ICU decodes, or an
// unknown one, leaves the stretches alone but for a UTF-8 mark); the stretches take what they should.
void ExpectStreamedAsWhole(const TempFolder& folder, const std::vector<std::string>& files,
                           const std::vector<size_t>& sizes,
                           std::initializer_list<const char*> codePages = {"", "windows-1252"}) {
  for (size_t f = 0; f < files.size(); ++f) {
    folder.Write("in.bas", files[f]);
    const Text path = folder.Path("in.bas");
    for (const char* codePage : codePages) {
      const Outcome whole = AppendTo(path, codePage, Whole());
      const StreamOutcome expected = ExpectedOutcome(files[f], codePage);
      for (size_t size : sizes) {
        for (const Run& run : RunsFor(f * 7 + size)) {
          const auto context = [&] {
            return "file " + std::to_string(f) + " (" + std::to_string(files[f].size()) + " bytes), code page '" +
                   codePage + "', stretches of " + std::to_string(size) + ", " + std::to_string(run.workers) +
                   " workers, loop " + std::to_string(static_cast<int>(run.loop));
          };
          const StreamOptions options = Stretches(size, run.loop, run.workers);
          ASSERT_EQ(AppendTo(path, codePage, options), whole) << context();
          StringBuilder builder;
          files::InputFile file(path);
          ASSERT_EQ(AppendStreamed(builder, file, codePage, options), expected) << context();
          if (run.workers == 1) ExpectHandedAsLoaded(HandedOn(path, codePage, options), whole, expected, context());
        }
      }
    }
  }
}

// Pieces that must not be split, or that decide the form, after every count of bytes before them,
// so that each lands on every place of a stretch of the sizes tried.
TEST(StreamedInput, EveryPieceAtEveryStretchEdge) {
  const std::string kPieces[] = {
      "\r\n",          "\r\r\n",     "\n\n",     "\r",
      "\xC3\xA9",      "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x82" "x",  // whole and broken sequences
      "\x80\x81\x9F",  "\x8D\x8F\x90", "\xC3\xA9\r\n\xE2\x82\xAC", std::string("a\0b", 3),
      "\xEF\xBB\xBF",  "\xFF\xFE",    "\xFE\xFF",                          // marks where they are marks and not
  };
  // What follows: nothing, more text, text in UTF-8, and UTF-8 broken far away.
  const std::string kTails[] = {"", "ab\ncd\r\n", "z\xC3\xA9\n\xC3\xA9\xC3\xA9\r\n",
                                "\xE2\x82\xAC\n" + std::string(40, 'y') + "\n\xE9\n\xC3\xA9"};
  std::vector<std::string> files;
  for (const std::string& piece : kPieces) {
    for (size_t before = 0; before <= 18; ++before) {
      for (const std::string& tail : kTails) files.push_back(std::string(before, 'x') + piece + tail);
    }
  }
  TempFolder folder;
  ExpectStreamedAsWhole(folder, files, {8, 9, 11, 16});
}

TEST(StreamedInput, LongRunsAndLateVerdicts) {
  std::vector<std::string> files = {
      "",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\n",
      "\xEF\xBB",
      std::string(1, '\0'),
      std::string(200, 'q'),                      // no LF at all
      std::string(300, '\n'),                     // a CR for each: more units than the room first made
      std::string(150, '\r') + "\n",              // CRs to a stretch's end and on
      std::string(120, '\x80'),                   // continuation bytes alone: no place to end a stretch at
      std::string("\xC3").append(120, '\xA9'),
      std::string("x\xF0\x9F\x98\x80").append(60, '\x80').append("\n"),
  };
  std::string wide;  // multi-byte text with no LF, then no UTF-8 far on
  for (int i = 0; i < 40; ++i) wide += "\xE2\x82\xAC\xC3\xA9 ";
  files.push_back(wide);
  files.push_back(wide + "\xE9");
  files.push_back(std::string(kUtf8Mark) + wide);
  files.push_back(std::string(kUtf8Mark) + wide + "\xE9 after a mark, broken UTF-8 is U+FFFD\n");
  // ASCII first, then UTF-8 over many stretches, then one byte that is no UTF-8: read again from
  // the first stretch that was not ASCII.
  std::string late = std::string(50, 'a') + "\n";
  for (int i = 0; i < 30; ++i) late += "caf\xC3\xA9\n\r\n\xF0\x9F\x98\x80\r";
  files.push_back(late + "\n");
  files.push_back(late + "\x9F\n");
  files.push_back(late + std::string("\0", 1) + "\x9F\n");
  files.push_back(std::string("\0", 1) + late + "\x9F");
  files.push_back(late + "\xC3");
  TempFolder folder;
  ExpectStreamedAsWhole(folder, files, {8, 10, 13, 64, 4096}, {"", "windows-1252", "windows-1251", "no-such-code-page"});
}

TEST(StreamedInput, RandomFilesInRandomStretches) {
  const std::string kPieces[] = {"a", "Dim x", " ", "\n", "\r", "\r\n", "\n\r", std::string("\0", 1), "\xC3\xA9",
                                 "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE9", "\xC3", "\x80", "\x9F", "\xED\xA0\x80",
                                 "\xEF\xBB\xBF", "\xF4\x90\x80\x80", " _", "_ \r\n"};
  std::mt19937 random(11);
  TempFolder folder;
  TaskCrew crew(6);
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const size_t count = random() % 80;
    // Mostly UTF-8 and ASCII, so that a broken byte comes late as often as early.
    const size_t pieces = round % 2 ? std::size(kPieces) : 11;
    for (size_t k = 0; k < count; ++k) bytes += kPieces[random() % pieces];
    if (round % 5 == 0) bytes += kPieces[random() % std::size(kPieces)];
    folder.Write("in.bas", bytes);
    const Text path = folder.Path("in.bas");
    const Outcome whole = AppendTo(path, "", Whole());
    const size_t size = 8 + random() % 24;
    const size_t workers = 1 + random() % 5;
    ASSERT_EQ(AppendTo(path, "", Stretches(size, kAllLoops[round % 3], workers)), whole)
        << "round " << round << ", stretches of " << size << ", " << workers << " workers";
    // On threads kept from reading to reading, as a conversion keeps them: more of them than the
    // reading asks for.
    StreamOptions onCrew = Stretches(size, kAllLoops[round % 3], 2);
    onCrew.crew = &crew;
    ASSERT_EQ(AppendTo(path, "", onCrew), whole) << "round " << round << ", stretches of " << size << ", on a crew";
    ExpectHandedAsLoaded(HandedOn(path, "", Stretches(size, kAllLoops[round % 3], 1)), whole,
                         ExpectedOutcome(bytes, ""), "round " + std::to_string(round));
  }
}

// The reported capacity is that of one Append of the whole text, whatever the chunk size, however
// many stretches it came in and however often the room behind it grew.
TEST(StreamedInput, CapacityIsThatOfOneAppend) {
  TempFolder folder;
  std::string bytes;
  for (int i = 0; i < 500; ++i) bytes += i % 3 ? "Dim caf\xC3\xA9\n" : "x\r\n";
  folder.Write("in.bas", bytes);
  const Text text = InputTextFromBytes(bytes);
  for (int32_t chunk : {0, 1, 7, 100, 4096, 1 << 20}) {
    StringBuilder once;
    if (chunk > 0) once.SetChunkSize(chunk);
    once.Append(u"kept");
    once.Append(text);
    for (size_t size : {8, 100, 1 << 20}) {
      for (size_t workers : kWorkerCounts) {
        const Outcome streamed =
            AppendTo(folder.Path("in.bas"), "", Stretches(size, WidestByteLoop(), workers), chunk);
        EXPECT_EQ(streamed.error, 0);
        EXPECT_EQ(streamed.text, once.ToString());
        EXPECT_EQ(streamed.capacity, once.Capacity())
            << "chunk " << chunk << ", stretches of " << size << ", " << workers << " workers";
      }
    }
  }
}

// The room grows past its first guess while text decoded before stays in front of it, also when the
// storage it grows into is a large block another builder left behind.
TEST(StreamedInput, GrowingRoomKeepsWhatWasDecoded) {
  TempFolder folder;
  std::string bytes;
  for (int i = 0; i < 700000; ++i) bytes += i % 1000 ? "\n" : "\xC3\xA9\n";
  folder.Write("in.bas", bytes);
  const Outcome whole = AppendTo(folder.Path("in.bas"), "", Whole());
  ASSERT_EQ(whole.text.size(), 4 + 700 + 1400000u);
  const auto leaveLargeBlock = [] {
    StringBuilder large;
    large.Append(Text(size_t{4} << 20, u'#'));
  };
  leaveLargeBlock();
  EXPECT_EQ(AppendTo(folder.Path("in.bas"), "", Stretches(64 << 10)), whole);
  leaveLargeBlock();
  EXPECT_EQ(AppendTo(folder.Path("in.bas"), "", Stretches(8 << 10)), whole);
  EXPECT_EQ(AppendTo(folder.Path("in.bas"), "", Stretches(8 << 10)), whole);  // no block left: grown in place
}

// A file large enough to be read in many stretches, through AppendInputFile itself, on one worker
// and on several (each in its own stretches), gives the text of the whole-buffer path: a mark or
// none, UTF-8 or not.
TEST(StreamedInput, LargeFileOnOneAndOnSeveralWorkers) {
  TempFolder folder;
  std::mt19937 random(7);
  std::string bytes;
  const char* kLines[] = {"Dim x As Long\r\n", "' caf\xC3\xA9\n", "x = \"\xE2\x82\xAC\"\r\n",
                          "x = \"\xF0\x9F\x98\x80\"\r\n", "\n", "If a Then\r"};
  while (bytes.size() < (size_t{3} << 20)) bytes += kLines[random() % std::size(kLines)];
  folder.Write("utf8.bas", bytes);
  folder.Write("ansi.bas", bytes + "\xE9\n");
  folder.Write("marked.bas", std::string(kUtf8Mark) + bytes);
  folder.Write("broken.bas", std::string(kUtf8Mark) + bytes + "\xE9\n");
  for (size_t threads : {1, 4}) {
    SetConversionThreads(threads);
    for (const char* name : {"utf8.bas", "ansi.bas", "marked.bas", "broken.bas"}) {
      StringBuilder builder;
      AppendInputFile(builder, folder.Path(name));
      const Outcome whole = AppendTo(folder.Path(name), "", Whole());
      EXPECT_EQ(u"kept" + builder.ToString(), whole.text) << name << " on " << threads;
    }
  }
  SetConversionThreads(0);
}

// NUL characters are refused as the whole-buffer path refuses them, wherever they are, and the
// builder keeps its text and capacity.
TEST(StreamedInput, NulCharactersLeaveTheBuilderAsItWas) {
  TempFolder folder;
  StringBuilder kept;
  kept.Append(u"kept");
  const std::string late = std::string(100, 'a') + "\xC3\xA9\n" + std::string(100, 'b');
  for (const std::string& bytes : {std::string("\0", 1), std::string(20, 'x') + '\0', late + '\0',
                                   '\0' + late + "\xE9", "\xEF\xBB\xBF" + late + '\0' + "\xE9"}) {
    folder.Write("nul.bas", bytes);
    const Text path = folder.Path("nul.bas");
    for (size_t size : {8, 33, 1 << 20}) {
      for (size_t workers : kWorkerCounts) {
        const Outcome streamed = AppendTo(path, "", Stretches(size, WidestByteLoop(), workers));
        EXPECT_EQ(streamed.error, kInvalidFileFormat);
        EXPECT_EQ(streamed.description, u"Invalid file format: " + path +
                                            u" holds NUL characters, which no VB source does (a binary file, or "
                                            u"UTF-16 text without a byte-order mark)");
        EXPECT_EQ(streamed.text, u"kept");
        EXPECT_EQ(streamed.capacity, kept.Capacity());
      }
    }
  }
}

// A text longer than the builder may take is error 6, also when that is known only once a late
// byte makes it Windows-1252 (more units than UTF-8), and before any NUL counts; the builder stays
// as it was.
TEST(StreamedInput, TextTooLongForTheBuilderIsOverflow) {
  TempFolder folder;
  std::string utf8;
  for (int i = 0; i < 30; ++i) utf8 += "caf\xC3\xA9\r\n";
  StringBuilder kept;
  kept.Append(u"kept");
  for (const std::string& bytes : {utf8, utf8 + "\xE9", utf8 + '\0', std::string(20, '\0') + utf8 + "\xE9"}) {
    folder.Write("in.bas", bytes);
    const size_t units = InputTextFromBytes(bytes).size();
    const bool nul = bytes.find('\0') != std::string::npos;
    for (size_t size : {8, 64, 1 << 20}) {
      for (size_t workers : kWorkerCounts) {
        for (size_t limit : {units - 1, units}) {
          StreamOptions options = Stretches(size, WidestByteLoop(), workers);
          options.unitLimit = limit;
          const Outcome streamed = AppendTo(folder.Path("in.bas"), "", options);
          const int32_t expected = limit < units ? automation::errors::Overflow : nul ? kInvalidFileFormat : 0;
          EXPECT_EQ(streamed.error, expected) << bytes.size() << " bytes, stretches of " << size << ", " << workers
                                              << " workers, limit " << limit;
          if (expected != 0) {
            EXPECT_EQ(streamed.text, u"kept");
            EXPECT_EQ(streamed.capacity, kept.Capacity());
          }
        }
      }
    }
  }
}

// A file read to its end, not to the size it had when opened.
TEST(StreamedInput, FileThatGrowsOrShrinksIsReadToItsEnd) {
  TempFolder folder;
  const std::string start = std::string(500, 'a') + "\n";
  for (const std::string& later : {start + "caf\xC3\xA9\n" + std::string(5000, 'b'), std::string("short\n")}) {
    folder.Write("in.bas", start);
    files::InputFile file(folder.Path("in.bas"));
    folder.Write("in.bas", later);
    for (size_t size : {8, 64, 1 << 20}) {
      StringBuilder builder;
      ASSERT_EQ(AppendStreamed(builder, file, {}, Stretches(size)), StreamOutcome::Appended);
      EXPECT_EQ(builder.ToString(), InputTextFromBytes(later)) << later.size() << " bytes, stretches of " << size;
    }
  }
}

// On several workers, a file longer or shorter than at opening is left to the whole-file path,
// which reads it to its end; the builder stays as it was.
TEST(StreamedInput, FileThatGrowsOrShrinksGoesWholeOnSeveralWorkers) {
  TempFolder folder;
  const std::string start = std::string(500, 'a') + "\n";
  for (const std::string& later : {start + "caf\xC3\xA9\n" + std::string(5000, 'b'), std::string("short\n")}) {
    folder.Write("in.bas", start);
    files::InputFile file(folder.Path("in.bas"));
    folder.Write("in.bas", later);
    for (size_t size : {8, 64, 1 << 20}) {
      for (size_t workers : {2, 5}) {
        StringBuilder builder;
        builder.Append(u"kept");
        EXPECT_EQ(AppendStreamed(builder, file, {}, Stretches(size, WidestByteLoop(), workers)),
                  StreamOutcome::NeedsWholeFile)
            << later.size() << " bytes, stretches of " << size << ", " << workers << " workers";
        EXPECT_EQ(builder.ToString(), u"kept");
      }
    }
  }
}

// A file that changes after the workers' scan, before they decode, gives the text (or the error)
// of the file as it is then, read whole: longer, shorter, or as long with other counts, another
// form, a NUL, a character moved over a stretch edge, a mark made or unmade, or only other
// letters. Never a text of the first counts, nor a decoding by a form its bytes no longer fit.
TEST(StreamedInput, FileThatChangesBetweenTheReadings) {
  std::string ascii, utf8;
  for (int i = 0; i < 12; ++i) {
    ascii += "Dim a" + std::to_string(i) + "\r\n";
    utf8 += "' caf\xC3\xA9 " + std::to_string(i) + "\r\n";
  }
  const auto replaced = [](std::string bytes, size_t at, std::string_view by) {
    return bytes.replace(at, by.size(), by);
  };
  struct Change {
    std::string before, after;
  };
  std::vector<Change> changes = {
      {ascii, ascii + "more\r\n"},
      {ascii, ascii.substr(0, ascii.size() / 2)},
      {ascii, ""},
      {ascii, replaced(ascii, 20, "d")},              // as many units of the same kinds
      {ascii, replaced(ascii, 20, "\xC3\xA9")},       // now UTF-8
      {ascii, replaced(ascii, 20, "\xE9")},           // still Windows-1252, but no longer ASCII
      {ascii, replaced(ascii, 7, " ")},               // a CR gone: one more unit
      {ascii, replaced(ascii, 30, std::string(1, '\0'))},
      {utf8, replaced(utf8, 6, "x")},                 // UTF-8 broken: room for fewer units than it takes
      {utf8, replaced(utf8, 5, "\xC3\xA9\xC3\xA9")},  // as many bytes, fewer units
      // The same counts, but a mark now, or no longer.
      {"\xFF\xFF" + ascii, "\xFE\xFF" + ascii},
      {"\xEF\xBB\xBE" + utf8, std::string(kUtf8Mark) + utf8},
      {std::string(kUtf8Mark) + utf8, "\xEF\xBB\xBE" + utf8},
      {std::string(kUtf8Mark) + ascii, "\xC3\xA9\xBF" + ascii},
  };
  // A four-byte character moved on a byte at a time, over the edges of short stretches.
  const std::string wide = utf8 + "\xF0\x9F\x98\x80" + std::string(40, 'z') + "\r\n";
  for (size_t by = 1; by <= 12; ++by) {
    std::string moved = wide;
    std::rotate(moved.begin() + static_cast<std::ptrdiff_t>(utf8.size()),
                moved.begin() + static_cast<std::ptrdiff_t>(utf8.size() + 4),
                moved.begin() + static_cast<std::ptrdiff_t>(utf8.size() + 4 + by));
    changes.push_back({wide, moved});
  }
  TempFolder folder;
  const Text path = folder.Path("in.bas");
  for (size_t c = 0; c < changes.size(); ++c) {
    folder.Write("in.bas", changes[c].after);
    const Outcome expected = AppendTo(path, "", Whole());
    for (size_t size : {8, 13, 64}) {
      for (size_t workers : {2, 3, 5}) {
        StreamOptions options = Stretches(size, kAllLoops[(c + size) % 3], workers);
        int changed = 0;
        options.betweenReadings = [&] {
          folder.Write("in.bas", changes[c].after);
          ++changed;
        };
        folder.Write("in.bas", changes[c].before);
        EXPECT_EQ(AppendTo(path, "", options), expected)
            << "change " << c << ", stretches of " << size << ", " << workers << " workers";
        EXPECT_EQ(changed, 1);
      }
    }
  }
}

// The script's limits are checked as the stretches are read; a stop leaves the builder alone.
// Several workers check on the calling thread, at least once in each of their readings.
TEST(StreamedInput, InterruptionIsCheckedBetweenStretches) {
  TempFolder folder;
  folder.Write("in.bas", std::string(1000, 'a') + "\n");
  StringBuilder kept;
  kept.Append(u"kept");
  static int checks;
  static int stopAt;
  const automation::InterruptionCheck old = automation::SetInterruptionCheck([] {
    if (++checks == stopAt) automation::Raise(automation::errors::OutOfMemory, u"stopped");
  });
  for (size_t workers : kWorkerCounts) {
    const StreamOptions options = Stretches(100, WidestByteLoop(), workers);
    checks = 0;
    stopAt = 0;
    AppendTo(folder.Path("in.bas"), "", options);
    EXPECT_GE(checks, workers == 1 ? 10 : 2) << workers << " workers";
    for (int stop : workers == 1 ? std::vector<int>{1, 5} : std::vector<int>{1, 2}) {
      checks = 0;
      stopAt = stop;
      const Outcome stopped = AppendTo(folder.Path("in.bas"), "", options);
      EXPECT_EQ(stopped.description, u"stopped") << workers << " workers, stopped at check " << stop;
      EXPECT_EQ(stopped.text, u"kept");
      EXPECT_EQ(stopped.capacity, kept.Capacity());
    }
  }
  automation::SetInterruptionCheck(old);
}

TEST(StreamedInput, FileErrorsAsForTheWholeFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "folder.bas");
  for (const char* name : {"missing.bas", "no folder/a.bas", "folder.bas"}) {
    const Outcome whole = AppendTo(folder.Path(name), "", Whole());
    EXPECT_NE(whole.error, 0);
    for (size_t workers : kWorkerCounts)
      EXPECT_EQ(AppendTo(folder.Path(name), "", Stretches(8, WidestByteLoop(), workers)), whole) << name;
  }
}

}  // namespace
}  // namespace vindral
