// The conversion streamed as bytes (Convert::ConvertCodeTo, ByteStream) against the one assembled
// in StringOutput and then encoded: the same bytes for every mode, worker count and piece cut, and
// a failure or an interruption part way leaves an old output file whole.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "ByteStream.h"
#include "CodeWriter.h"
#include "FileHelpers.h"
#include "KeyWordTable.h"
#include "LongLineCuts.h"
#include "LineColorizer.h"
#include "OptionalConversion.h"
#include "ParallelConversion.h"
#include "StreamedInput.h"
#include "TextEncoder.h"
#include "automation/Interruption.h"
#include "engine_test_support.h"
#include "file_test_support.h"
#include "vindral/Convert.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"
#include "vindral/OutputFile.h"

namespace vindral {
namespace {

using automation::Text;
using automation::TextView;
using automation::Variant;
using testing::ErrorOf;

const Text kHigh(1, char16_t(0xD83D));
const Text kLow(1, char16_t(0xDE00));

// Sources whose lines meet at every kind of place, with characters beyond ASCII, pairs and lone
// halves of surrogates among them.
Text RandomSource(std::mt19937& random, size_t fragments) {
  static const Text kFragments[] = {
      u"Dim", u"As", u"Integer", u" ", u"   ", u"\t", u"\r\n", u"\r\n", u"\r\n\r\n", u"\r", u"\n", u"'", u" REM",
      u"<", u"&", u"\u00E9", u"\u3042", u"\U0001F600", kHigh, kLow, u"Sub ", u"End Sub", u"x _", u"\"s\"",
      u"\u00A0", u"a.b", u"Rem _",
  };
  Text source;
  for (size_t i = 0; i < fragments; ++i) source += kFragments[random() % std::size(kFragments)];
  return source;
}

KeyWordTable Table() {
  KeyWordTable table;
  for (const char16_t* k : {u"Dim", u"As", u"Integer", u"Sub", u"End"}) table.Add(k, {});
  return table;
}

std::string Encoded(const char* codePage, TextView text) {
  std::string bytes;
  TextEncoder(codePage).Encode(text, [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

// Takes bytes as late as a large file's writer on a thread of its own may: the pieces of a
// gathered call only at the call that many calls later that may be pending, so that they must stay
// as they are until then.
struct WriterBehind {
  std::string bytes;
  std::deque<std::vector<std::string_view>> behind;

  void CatchUp(size_t pending) {
    for (; behind.size() > pending; behind.pop_front())
      for (std::string_view piece : behind.front()) bytes += piece;
  }
  ByteWriter Write() {
    return [this](std::string_view piece) {
      CatchUp(0);
      bytes += piece;
    };
  }
  ByteGatherer Gather() {
    return [this](std::span<const std::string_view> pieces) {
      if (pieces.empty()) return CatchUp(0);
      CatchUp(kGatheredCallsPending - 1);
      behind.emplace_back(pieces.begin(), pieces.end());
    };
  }
};

// Pieces cut anywhere stream the bytes of one thread's text, encoded whole.
TEST(StreamedConversion, PiecesStreamTheBytesOfOneThread) {
  const KeyWordTable table = Table();
  std::mt19937 random(41);
  // The prologue ends in a high half, the code may start with its low half, the epilogue too.
  const Text prologue = u"[BEGIN]" + kHigh;
  const Text epilogue = kLow + u"[END]";
  for (const char* codePage : {"", "windows-1252", "ISO-2022-JP"}) {
    for (int variant = 0; variant < 3; ++variant) {
      const Markup markup{u"<b>", u"\u00A0<i>", u"</>", u"<hr>", variant != 1};
      const TextView lineBreak = variant == 2 ? TextView(u"<br>\r\n") : TextView(u"<br>");
      const Text tab = u"\u00A0\u00A0";
      ConversionOptions options;
      options.accurate = variant == 1;
      options.plainEscaping = variant == 2;
      options.codeString = u"[S]";
      for (int round = 0; round < 2; ++round) {
        Text source = RandomSource(random, 100 + random() % 300);
        if (round == 0) source = kLow + source;
        StringBuilder one;
        one.Append(prologue);
        CodeWriter writer(one, lineBreak);
        if (variant == 0) {
          LineColorizer(markup, table).EscapeAndColorize(source, tab, writer);
        } else {
          ConvertWithOptions(source, tab, markup, options, table, writer);
        }
        writer.Finish();
        one.Append(epilogue);
        const std::string expected = Encoded(codePage, one.View());

        std::vector<size_t> everywhere(source.size() + 1);
        for (size_t i = 0; i < everywhere.size(); ++i) everywhere[i] = i;
        std::vector<size_t> scattered;
        for (size_t at = random() % 5; at < source.size(); at += 1 + random() % 30) scattered.push_back(at);
        for (const auto* targets : {&everywhere, &scattered}) {
          std::vector<size_t> boundaries = LineStartsAtOrAfter(source, *targets);
          if (variant != 0) boundaries = StatelessLineStarts(source, boundaries);
          for (size_t run = 0; run < 4; ++run) {
            // One worker and five, whose ready pieces go on one at a time or together.
            const size_t workers = run == 0 || run == 3 ? 1 : 5;
            const bool gathered = run >= 2;
            WriterBehind out;
            const ByteWriter write = out.Write();
            const ByteGatherer gather = out.Gather();
            TextEncoder encoder(codePage);
            ByteStream stream(encoder, write, gathered ? &gather : nullptr);
            stream.Put(prologue);
            if (variant == 0) {
              EscapeAndColorizeInPieces(source, tab, markup, table, lineBreak, stream, boundaries, workers);
            } else {
              ConvertWithOptionsInPieces(source, tab, markup, options, table, lineBreak, stream, boundaries, workers);
            }
            stream.Put(epilogue);
            stream.Finish();
            EXPECT_TRUE(out.behind.empty()) << "the stream finished without waiting for its last pieces";
            ASSERT_EQ(out.bytes, expected) << codePage << ", variant " << variant << ", " << workers << " workers"
                                       << (gathered ? ", gathered" : "");
          }
        }
      }
    }
  }
}

automation::Ref<Convert> HtmlLikeConvert() {
  auto convert = automation::MakeRef<Convert>();
  convert->CodeBegin()->Append(u"<pre>" + kHigh);
  convert->SetCodeEndDoc(kLow + u"</pre>");
  convert->SetLineBreak(u"<br>");
  convert->SetCodeBlue(u"<b>");
  convert->SetCodeEndTag(u"</b>");
  convert->SetCodeGreen(u"<i>");
  convert->SetCodeLine(u"<hr>");
  convert->SetCodeString(u"<s>");
  convert->SetCodeLineNumber(u"<n>");
  convert->SetSeperator(true);
  for (const char16_t* k : {u"Dim", u"As", u"Integer", u"Sub", u"End"}) convert->AddKeyWord(k);
  return convert;
}

std::string Streamed(Convert& convert, const char* codePage) {
  std::string bytes;
  convert.ConvertCodeTo(OutputEncoding(codePage), [&](std::string_view piece) { bytes += piece; });
  return bytes;
}

struct Mode {
  const char* name;
  bool accurate, lineNumbers, plainEscaping;
  const char16_t* tab;
  bool inPieces;  // a large source goes through pieces
};

const Mode kModes[] = {
    {"seed", false, false, false, u"\u00A0\u00A0", true},
    {"accurate", true, false, false, u"  ", true},
    {"plain escaping", false, false, true, u"\t", true},
    {"line numbers", false, true, false, u"\u00A0", true},
    {"accurate line numbers", true, true, false, u"\u00A0", true},
    {"tab that makes lines", false, false, false, u"\r\n", false},
    {"accurate, tab that makes lines", true, false, false, u"\r\n", false},
    {"empty tab between CR and LF", false, false, false, u"", false},
};

void SetMode(Convert& convert, const Mode& mode) {
  convert.SetAccurate(mode.accurate);
  convert.SetLineNumbers(mode.lineNumbers);
  convert.SetPlainEscaping(mode.plainEscaping);
  convert.SetTabReplacement(mode.tab);
}

// The document ConvertCode leaves in StringOutput, encoded, is what ConvertCodeTo writes, for
// sources in one piece and in many, on one worker and on many; StringOutput stays as it was.
TEST(StreamedConversion, ConvertCodeToWritesWhatConvertCodeLeaves) {
  auto convert = HtmlLikeConvert();
  std::mt19937 random(8);
  Text small = kLow + RandomSource(random, 2000) + u"\r\t\t\n" + kHigh;
  auto largeInput = automation::MakeRef<StringBuilder>();
  largeInput->Append(kLow);
  while (static_cast<size_t>(largeInput->Length()) < kParallelMinUnits + kPieceUnits)
    largeInput->Append(RandomSource(random, 1000));
  auto smallInput = automation::MakeRef<StringBuilder>();
  smallInput->Append(small);
  for (const Mode& mode : kModes) {
    SetMode(*convert, mode);
    for (const auto& input : {smallInput, largeInput}) {
      // Modes that convert whole do so at any size: the small source shows them.
      if (input == largeInput && !mode.inPieces) continue;
      convert->SetStringInput(input);
      for (size_t threads : {1u, 0u}) {
        SetConversionThreads(threads);
        convert->ConvertCode();
        const automation::Ref<StringBuilder> output = convert->StringOutput();
        for (const char* codePage : {"", "windows-1252", "ISO-2022-JP"}) {
          if (input == largeInput && *codePage) continue;  // the code pages join pieces as for small ones
          ASSERT_EQ(Streamed(*convert, codePage), Encoded(codePage, output->View()))
              << mode.name << ", " << input->Length() << " units, " << threads << " threads, " << codePage;
        }
        EXPECT_EQ(convert->StringOutput(), output);
      }
    }
  }
  SetConversionThreads(0);
}

// ConvertCodeTo's bytes through a WriterBehind.
std::string StreamedBehind(Convert& convert) {
  WriterBehind out;
  const ByteGatherer gather = out.Gather();
  convert.ConvertCodeTo(OutputEncoding(""), out.Write(), &gather);
  EXPECT_TRUE(out.behind.empty()) << "the stream finished without waiting for its last pieces";
  return out.bytes;
}

// Bytes ConvertCodeTo writes for the file `path`, loaded into StringInput first or deferred (read
// as it is converted where it can be), or the error it raises.
std::string FromFile(Convert& convert, TextView path, bool deferred) {
  std::string bytes;
  const int32_t error = ErrorOf([&] {
    if (deferred) {
      convert.DeferInputFile(path);
    } else {
      auto input = automation::MakeRef<StringBuilder>();
      convert.SetStringInput(input);
      AppendInputFile(*input, path);
    }
    bytes = Streamed(convert, "");
  });
  return error ? "error " + std::to_string(error) : bytes;
}

// A deferred input file converts to the bytes of the same file loaded first, in every mode,
// whatever the file holds; read after the conversion, StringInput holds its text.
TEST(StreamedConversion, DeferredFileConvertsAsTheLoadedOne) {
  auto convert = HtmlLikeConvert();
  std::mt19937 random(21);
  std::string large;  // over several of the stretches the file is read in
  while (large.size() < 2 * StreamOptions::kStretchBytes + 1000) large += automation::ToUtf8(RandomSource(random, 1000));
  const std::string sources[] = {
      automation::ToUtf8(RandomSource(random, 2000)),
      large,
      large + "\xE9 Windows-1252 at the end\r\n",
      "x = 1 _\r\n  + 2\r\n\xC3\xA9\n",
      std::string(kUtf8Mark) + "a\r\nb\xE9\r\n",  // broken UTF-8 after its mark: decoded whole
      std::string("\xFF\xFE" "a\0\r\0\n\0", 8),           // UTF-16
      large + std::string("\0", 1),                    // refused: 321
      "",
  };
  testing_files::TempFolder folder;
  for (size_t s = 0; s < std::size(sources); ++s) {
    folder.Write("in.bas", sources[s]);
    const Text path = folder.Path("in.bas");
    for (const Mode& mode : kModes) {
      // Line numbers and tab texts that make lines are read whole: the small sources show them.
      if (sources[s].size() > 100000 && (!mode.inPieces || mode.lineNumbers)) continue;
      SetMode(*convert, mode);
      for (size_t threads : {1u, 0u}) {
        SetConversionThreads(threads);
        ASSERT_EQ(FromFile(*convert, path, true), FromFile(*convert, path, false))
            << "source " << s << ", " << mode.name << ", " << threads << " threads";
      }
    }
  }
  SetConversionThreads(1);
  folder.Write("in.bas", sources[3]);
  const Text path = folder.Path("in.bas");
  convert->DeferInputFile(path);
  Streamed(*convert, "");
  auto loaded = automation::MakeRef<StringBuilder>();
  AppendInputFile(*loaded, path);
  EXPECT_EQ(convert->StringInput()->ToString(), loaded->ToString());
  // Read before the conversion, by a script say: the same text goes in.
  convert->DeferInputFile(path);
  EXPECT_EQ(convert->StringInput()->ToString(), loaded->ToString());
  convert->StringInput()->Append(u"\r\nEnd Sub");
  const std::string appended = Streamed(*convert, "");
  EXPECT_NE(appended.find("End"), std::string::npos);
  // A missing file fails at once; LoadFile and SetStringInput drop a deferred file.
  EXPECT_EQ(ErrorOf([&] { convert->DeferInputFile(folder.Path("missing.bas")); }), automation::errors::FileNotFound);
  convert->DeferInputFile(path);
  convert->SetStringInput(loaded);
  EXPECT_EQ(convert->StringInput(), loaded);
  convert->DeferInputFile(path);
  convert->LoadFile(path);
  EXPECT_EQ(convert->StringInput()->ToString(), files::ReadFile(path));
  SetConversionThreads(0);
}

// Long lines of statements, read as they come, go on in texts cut at their colons: the bytes of
// the file loaded first, whatever ends the cuts of a line (a comment, Rem, a bracketed name, a
// line that goes on from the one before, the separator); a line cut as it comes is never held
// whole.
TEST(StreamedConversion, LongLinesGoOnInPiecesAsTheyAreRead) {
  static const char* const kStatements[] = {
      "x = 1",   "Dim a As Integer", "s = \"a: b\"", "s = \"\"\": \"", "f a := 1", "Get y",    "Property Get z",
      "a!b = c", ".Text = 1",        "x$ = Mid$(y)",   "10",                "   ",      "\t",      "Remove",
      "\xC3\xA9 = 1", "a & b < c",   "Sub s",          "End Sub",           "a :  b",   "With a.",
      "\r",        "\n",
  };
  static const char* const kStoppers[] = {"' c: d", "Rem e: f", "10 Rem x", "[a:b]", "x = \"open"};
  static const char* const kLineEnds[] = {"\r\n", "\r\n", " _\r\n", "\r\n\r\n"};
  std::mt19937 random(23);
  std::string source;
  std::string endless;  // one line of 3 MB that nothing stops
  for (int line = 0; line < 14; ++line) {
    const size_t length = line % 4 == 0 ? 200 : 60000 + random() % 500000;
    std::string text;
    while (text.size() < length) {
      text += random() % 3000 == 0 ? kStoppers[random() % std::size(kStoppers)]
                                   : kStatements[random() % std::size(kStatements)];
      text += random() % 2 ? ": " : ":";
    }
    source += text + kLineEnds[random() % std::size(kLineEnds)];
  }
  while (endless.size() < 3000000) endless += std::string(kStatements[random() % 8]) + ": ";

  auto convert = HtmlLikeConvert();
  convert->AddKeyWord(u"Get", {Variant(u"Property")});
  convert->SetAccurate(true);
  convert->SetTabReplacement(u"  ");
  testing_files::TempFolder folder;
  SetConversionThreads(1);
  for (const std::string& file : {source, endless + "\r\nx = 1\r\n", endless}) {
    folder.Write("in.bas", file);
    const Text path = folder.Path("in.bas");
    for (bool separator : {false, true}) {
      convert->SetSeperator(separator);
      const std::string loaded = FromFile(*convert, path, false);
      ASSERT_EQ(FromFile(*convert, path, true), loaded) << "separator " << separator;
      // The pieces of many conversions, gathered together, stay whole until they are written.
      convert->DeferInputFile(path);
      ASSERT_EQ(StreamedBehind(*convert), loaded) << "separator " << separator;
    }
  }

  // The texts handed on: together the file's text, none of them near the line's length. A text
  // that ends inside a line is part of one line, never of lines that a "_" joins.
  std::string joined;  // long lines without lone CRs or LFs, some going on into the next
  for (int line = 0; line < 10; ++line) {
    const size_t length = 100000 + random() % 200000;
    std::string text;
    while (text.size() < length) text += std::string(kStatements[random() % (std::size(kStatements) - 2)]) + ": ";
    joined += text + "x" + kLineEnds[random() % std::size(kLineEnds)];
  }
  KeyWordTable table;
  for (const std::string& file : {endless, joined}) {
    folder.Write("in.bas", file);
    const Text whole = automation::FromUtf8(file);
    LongLineCutter cutter(table);
    files::InputFile input(folder.Path("in.bas"));
    // The joined lines come in stretches shorter than they are.
    StreamOptions options;
    if (file != endless) options.stretchBytes = 16384;
    Text handed;
    size_t longest = 0, cutInside = 0;
    ASSERT_EQ(ConvertStreamed(
                  input, "",
                  [&](TextView text, TextView) {
                    handed += text;
                    longest = std::max(longest, text.size());
                    if (handed.size() == whole.size() || text.ends_with(u"\r\n")) return;
                    ++cutInside;
                    EXPECT_EQ(text.find(u"\r\n"), TextView::npos) << "cut at " << handed.size();
                  },
                  options, &cutter),
              StreamOutcome::Appended);
    EXPECT_EQ(handed, whole);
    EXPECT_GT(cutInside, 10u) << (file == endless ? "endless" : "joined");
    if (file == endless) {
      EXPECT_LT(longest, 2 * StreamOptions::kStretchBytes);
    }
  }
  SetConversionThreads(0);
}

// A keyword table whose lookups fail with 94 once they reach the last line of a large source.
automation::Ref<Convert> FailingLate(automation::Ref<StringBuilder>& input) {
  auto convert = HtmlLikeConvert();
  convert->AddKeyWord(u"Boom", {Variant::Null()});
  input = automation::MakeRef<StringBuilder>();
  for (int i = 0; i < 80000; ++i) input->Append(u"Dim value As Integer ' x\r\n");
  input->Append(u"a b Boom\r\n");
  convert->SetStringInput(input);
  return convert;
}

class StreamedFileTest : public ::testing::Test {
 protected:
  static constexpr const char* kOld = "the old document";
  void SetUp() override { folder_.Write("out.htm", kOld); }
  void TearDown() override { SetConversionThreads(0); }
  void ExpectOldFileWhole() {
    EXPECT_EQ(folder_.Read("out.htm"), kOld);
    EXPECT_EQ(folder_.EntryCount(), 1u);  // no temporary file left
  }
  int32_t ConvertToFile(Convert& convert) {
    return ErrorOf([&] {
      WriteFileAtomically(
          folder_.Path("out.htm"), [&](const ByteWriter& write) { convert.ConvertCodeTo(OutputEncoding(), write); },
          FileSet());
    });
  }

  testing_files::TempFolder folder_;
};

TEST_F(StreamedFileTest, FailurePartWayLeavesTheOldFileWhole) {
  automation::Ref<StringBuilder> input;
  auto convert = FailingLate(input);
  for (size_t threads : {1u, 0u}) {
    SetConversionThreads(threads);
    EXPECT_EQ(ConvertToFile(*convert), automation::errors::InvalidUseOfNull) << threads;
    ExpectOldFileWhole();
  }
  // No input, no prologue: 91, as ConvertCode raises.
  convert->SetStringInput(nullptr);
  EXPECT_EQ(ConvertToFile(*convert), automation::errors::ObjectVariableNotSet);
  convert->SetCodeBegin(nullptr);
  EXPECT_EQ(ConvertToFile(*convert), automation::errors::ObjectVariableNotSet);
  ExpectOldFileWhole();
  // A good conversion then replaces it.
  convert = HtmlLikeConvert();
  convert->SetStringInput(input);
  convert->SetCodeBegin(automation::MakeRef<StringBuilder>());
  convert->SetCodeEndDoc(u"");
  EXPECT_EQ(ConvertToFile(*convert), 0);
  convert->ConvertCode();
  EXPECT_EQ(folder_.Read("out.htm"), Encoded("", convert->StringOutput()->View()));
}

// The interruption check of the calling thread: raises 287 on its `interruptAt`th call.
int checks = 0;
int interruptAt = 0;
void CountedCheck() {
  if (++checks == interruptAt) automation::Raise(287);
}

TEST_F(StreamedFileTest, InterruptionStopsTheConversionBetweenPieces) {
  auto convert = HtmlLikeConvert();
  std::mt19937 random(2);
  auto input = automation::MakeRef<StringBuilder>();
  while (static_cast<size_t>(input->Length()) < kParallelMinUnits + 8 * kPieceUnits)
    input->Append(RandomSource(random, 1000));
  convert->SetStringInput(input);
  const automation::InterruptionCheck before = automation::SetInterruptionCheck(CountedCheck);
  for (const Mode& mode : {kModes[0], kModes[1]}) {
    SetMode(*convert, mode);
    for (size_t threads : {1u, 0u}) {
      SetConversionThreads(threads);
      // Without an interruption: a check between every two pieces, also on one worker.
      checks = 0;
      interruptAt = 0;
      convert->ConvertCode();
      EXPECT_GT(checks, 8) << mode.name << ", " << threads << " threads";
      const int unstopped = checks;
      // Stopped part way: StringOutput holds the prologue only, the old file stays whole.
      checks = 0;
      interruptAt = unstopped / 2;
      EXPECT_EQ(ErrorOf([&] { convert->ConvertCode(); }), 287);
      EXPECT_EQ(convert->StringOutput()->ToString(), convert->CodeBegin()->ToString());
      checks = 0;
      EXPECT_EQ(ConvertToFile(*convert), 287);
      ExpectOldFileWhole();
    }
  }
  automation::SetInterruptionCheck(before);
}

}  // namespace
}  // namespace vindral
