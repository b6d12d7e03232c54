#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "LongLineCuts.h"
#include "OptionalConversion.h"
#include "ParallelConversion.h"
#include "ParallelTasks.h"
#include "engine_test_support.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"

namespace vindral {
namespace {

using automation::Text;
using automation::TextView;
using automation::Variant;
using testing::ErrorOf;

struct Styles {
  const char* name;
  Text blue, green, endTag, line, lineBreak;
  bool separator;
};

const Styles kStyles[] = {
    {"html", u"<b>", u"<i>", u"</>", u"<hr>", u"<br>", true},
    {"no line break", u"[K]", u"[C]", u"[/]", u"", u"", false},
    {"line break holding CR LF", u"[K]", u"[C]", u"[/]", u"[L]", u"<br>\r\n", true},
    {"markup holding CR LF and lone CRs", u"[K]\r\n", u"\r[C]", u"[/]\r", u"\r\n[L]\r\n", u"[BR]", true},
};

KeyWordTable Table() {
  KeyWordTable table;
  for (const char16_t* k : {u"Dim", u"As", u"Integer", u"Sub", u"End", u"Function", u"Property", u"If", u"Then"})
    table.Add(k, {});
  table.Add(u"Get", {Variant(u"Property")});
  table.Add(u"x,", {});
  return table;
}

// Sources from fragments that meet at every kind of place: line ends of all sorts, runs of spaces
// and tabs, comments, characters that escape, procedure lines.
Text RandomSource(std::mt19937& random, size_t fragments) {
  static const char16_t* const kFragments[] = {
      u"Dim", u"As", u"Integer", u" ", u"  ", u"   ", u"\t", u"\r\n", u"\r\n", u"\r\n\r\n", u"\r", u"\n", u"\r\r\n",
      u"'", u" REM", u"<", u"&", u">", u"\u00E9", u"\u3042", u"Sub ", u"End Sub", u"Property Get ", u"Function",
      u"x", u"x,", u"(", u")", u"\"s\"", u"Exit Sub", u"\u00A0", u"a.b",
  };
  Text source;
  for (size_t i = 0; i < fragments; ++i) source += kFragments[random() % std::size(kFragments)];
  return source;
}

struct Result {
  Text text;
  int32_t capacity;
};

Result OneThread(TextView source, TextView tab, const Markup& markup, const KeyWordTable& table, TextView lineBreak) {
  StringBuilder out;
  out.Append(u"[BEGIN]");
  LineColorizer colorizer(markup, table);
  CodeWriter writer(out, lineBreak);
  colorizer.EscapeAndColorize(source, tab, writer);
  writer.Finish();
  return {out.ToString(), out.Capacity()};
}

Result InPieces(TextView source, TextView tab, const Markup& markup, const KeyWordTable& table, TextView lineBreak,
                const std::vector<size_t>& targets, size_t workers) {
  StringBuilder out;
  out.Append(u"[BEGIN]");
  const std::vector<size_t> boundaries = LineStartsAtOrAfter(source, targets);
  BuilderSink sink(out);
  EscapeAndColorizeInPieces(source, tab, markup, table, lineBreak, sink, boundaries, workers);
  return {out.ToString(), out.Capacity()};
}

TEST(ParallelConversion, PieceBoundariesMoveToTheNextLineStart) {
  const Text source = u"ab\r\n\r\ncd\r\r\nef\rg\nh\r\nij";
  struct Case {
    size_t target, expected;
  };
  const Case cases[] = {
      {0, 0},   {1, 4},  {3, 4},               // inside a line; between CR and LF
      {4, 4},   {5, 6},  {6, 6},               // at a line start; splitting an empty line's CR LF
      {8, 11},  {9, 11}, {10, 11},             // a CR before the CR LF
      {12, 19}, {14, 19}, {16, 19}, {18, 19},  // lone CR and LF are no line ends
      {19, 19}, {20, 21}, {21, 21}, {99, 21},  // the last line has no end; past the end
  };
  for (const Case& c : cases) {
    const size_t target[] = {c.target};
    EXPECT_EQ(LineStartsAtOrAfter(source, target).front(), c.expected) << c.target;
  }
  // Targets that fall into one line give empty pieces, never a boundary going back.
  const size_t targets[] = {1, 2, 3, 7, 5};
  EXPECT_EQ(LineStartsAtOrAfter(source, targets), (std::vector<size_t>{4, 4, 4, 11, 11}));
}

// Targets every few units: the line starts LineStartsAtOrAfter gives, without repeats, whether
// the lines that run on past a target are searched on one thread or on a crew's, and whether the
// first is searched to its end for its cuts, which then are the cuts of a search of their own.
TEST(ParallelConversion, PieceBoundariesOnACrewAreThoseOfOneSearch) {
  static const char16_t* const kParts[] = {u"a",      u"bc d", u"\r\n", u"\r", u"\n", u"\r\n\r\n", u"\"",
                                           u"x = 1: ", u"xxxxxxxxxxxxxxxxxxxxxxxxx"};
  const KeyWordTable table = Table();
  std::mt19937 random(91);
  TaskCrew crew(3);
  for (int round = 0; round < 300; ++round) {
    Text source;
    for (size_t parts = random() % 60; parts > 0; --parts) source += kParts[random() % std::size(kParts)];
    const size_t pieceUnits = 1 + random() % 20;
    std::vector<size_t> targets;
    for (size_t at = pieceUnits; at < source.size(); at += pieceUnits) targets.push_back(at);
    std::vector<size_t> expected = LineStartsAtOrAfter(source, targets);
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    ASSERT_EQ(PieceBoundaries(source, nullptr, pieceUnits), expected) << automation::ToUtf8(source);
    ASSERT_EQ(PieceBoundaries(source, &crew, pieceUnits), expected) << automation::ToUtf8(source);
    const size_t stretch = 1 + random() % 30;
    LineSearch longLine;
    ASSERT_EQ(PieceBoundaries(source, &crew, pieceUnits, &longLine, stretch), expected) << automation::ToUtf8(source);
    const std::vector<size_t> starts = StatelessLineStarts(source, expected);
    ASSERT_EQ(CutsInsideLongLines(source, starts, table, false, pieceUnits, 3, stretch, true, &crew, &longLine),
              CutsInsideLongLines(source, starts, table, false, pieceUnits, 3, stretch, true, &crew))
        << automation::ToUtf8(source);
  }
}

TEST(ParallelConversion, PiecesGiveTheTextAndCapacityOfOneThread) {
  const KeyWordTable table = Table();
  std::mt19937 random(77);
  for (const Styles& style : kStyles) {
    const Markup markup{style.blue, style.green, style.endTag, style.line, style.separator};
    for (const char16_t* tab : {u"\u00A0\u00A0", u"<tab>", u""}) {
      for (int round = 0; round < 3; ++round) {
        const Text source = RandomSource(random, 60 + random() % 400);
        const Result expected = OneThread(source, tab, markup, table, style.lineBreak);
        // Every position as a target: boundaries at every line start, pieces of one line, empty
        // pieces, and targets inside CR LF pairs, runs of spaces and at tabs.
        std::vector<size_t> everywhere(source.size() + 2);
        for (size_t i = 0; i < everywhere.size(); ++i) everywhere[i] = i;
        std::vector<size_t> scattered;
        for (size_t at = random() % 7; at < source.size(); at += 1 + random() % 40) scattered.push_back(at);
        for (const auto* targets : {&everywhere, &scattered}) {
          for (size_t workers : {1u, 5u}) {
            const Result got = InPieces(source, tab, markup, table, style.lineBreak, *targets, workers);
            ASSERT_EQ(got.text, expected.text) << style.name << ", " << workers << " workers";
            ASSERT_EQ(got.capacity, expected.capacity) << style.name;
          }
        }
      }
    }
  }
}

TEST(ParallelConversion, ChunkedCapacityOfLargeOutputs) {
  // Outputs of several chunks, pieces that end in the middle of a chunk.
  const KeyWordTable table = Table();
  const Markup markup{u"<span class=k>", u"<span class=c>", u"</span>", u"<hr>", true};
  std::mt19937 random(5);
  const Text source = RandomSource(random, 40000);
  const Result expected = OneThread(source, u"    ", markup, table, u"<br>");
  std::vector<size_t> targets;
  for (size_t at = 0; at < source.size(); at += 1 + random() % 3000) targets.push_back(at);
  const Result got = InPieces(source, u"    ", markup, table, u"<br>", targets, 6);
  EXPECT_EQ(got.text, expected.text);
  EXPECT_EQ(got.capacity, expected.capacity);
  EXPECT_GT(got.capacity, 8192 * 4);
}

TEST(ParallelConversion, ErrorOfTheFirstFailingPiece) {
  const Markup markup{u"[K]", u"[C]", u"[/]", u"", false};
  KeyWordTable failing = Table();
  // Contexts without a text form fail once a lookup reaches them (not for a line's first words):
  // Null with 94, an error value with 13. Later pieces fail with the other error, and sooner.
  failing.Add(u"Boom", {Variant::Null()});
  failing.Add(u"Late", {Variant::ErrorValue(5)});
  Text source;
  for (int i = 0; i < 3000; ++i) source += u"Dim a As Integer\r\n";
  source += u"a b Boom\r\n";
  for (int i = 0; i < 3000; ++i) source += u"a b Late\r\n";
  std::vector<size_t> targets;
  for (size_t at = 0; at < source.size(); at += 997) targets.push_back(at);
  EXPECT_EQ(ErrorOf([&] { OneThread(source, u"", markup, failing, u""); }), 94);
  EXPECT_EQ(ErrorOf([&] { InPieces(source, u"", markup, failing, u"", targets, 8); }), 94);
  EXPECT_EQ(ErrorOf([&] { OneThread(source.substr(source.find(u"a b Late")), u"", markup, failing, u""); }), 13);
  // A table that never had an entry answers no lookup.
  const KeyWordTable empty;
  EXPECT_EQ(ErrorOf([&] { InPieces(source, u"", markup, empty, u"", targets, 4); }),
            ErrorOf([&] { OneThread(source, u"", markup, empty, u""); }));
}

// Accurate colouring carries a statement or a comment on to the next line after " _": pieces start
// only where nothing goes on.
TEST(ParallelConversion, AccuratePiecesStartWhereNoStatementGoesOn) {
  const Text source = u"a _\r\nb\r\n' c _ \t\r\nd\r\ne\u00A0_\u00A0\r\n\r\nf_\r\ng";
  struct Case {
    size_t target, expected;
  };
  const Case cases[] = {
      {1, 8},    // after "a _", and inside "b": past b's line end
      {9, 20},   // after a comment that goes on: past "d"
      {21, 28},  // after "e _" with no-break blanks: past the empty line
      {29, 33},  // after "f_", which the lexer may read as going on: to the end
      {33, 33},  // the end
  };
  for (const Case& c : cases) {
    const size_t target[] = {c.target};
    EXPECT_EQ(StatelessLineStarts(source, LineStartsAtOrAfter(source, target)).front(), c.expected) << c.target;
  }
}

TEST(ParallelConversion, AccuratePiecesGiveTheTextAndCapacityOfOneThread) {
  const KeyWordTable table = Table();
  std::mt19937 random(31);
  static const char16_t* const kContinued[] = {u" _", u" _  ", u"_", u" _\t", u" _\r", u"Rem ", u" \"a _\r\n\"",
                                               u"' x _", u"Sub f(a, _", u"x = 1 _"};
  for (const Styles& style : {kStyles[0], kStyles[3]}) {
    const Markup markup{style.blue, style.green, style.endTag, style.line, style.separator};
    for (int variant = 0; variant < 6; ++variant) {
      ConversionOptions options;
      options.accurate = variant != 3 && variant != 5;
      options.plainEscaping = variant == 2 || variant == 3;
      options.vbNet = variant == 1;
      options.codeString = u"[S]";
      // Numbers count on across pieces, as wide as the last line's (past 9 here).
      options.lineNumbers = variant >= 4;
      options.codeLineNumber = u"[N]";
      const Text tab = u"  ";
      Text source;
      for (int line = 0; line < 40; ++line) {
        source += RandomSource(random, random() % 8);
        if (random() % 2) source += kContinued[random() % std::size(kContinued)];
        source += u"\r\n";
      }
      StringBuilder one;
      one.Append(u"[BEGIN]");
      CodeWriter writer(one, style.lineBreak);
      ConvertWithOptions(source, tab, markup, options, table, writer);
      writer.Finish();
      std::vector<size_t> everywhere(source.size() + 1);
      for (size_t i = 0; i < everywhere.size(); ++i) everywhere[i] = i;
      const std::vector<size_t> boundaries = StatelessLineStarts(source, LineStartsAtOrAfter(source, everywhere));
      for (size_t workers : {1u, 4u}) {
        StringBuilder pieces;
        pieces.Append(u"[BEGIN]");
        BuilderSink sink(pieces);
        ConvertWithOptionsInPieces(source, tab, markup, options, table, style.lineBreak, sink, boundaries, workers);
        ASSERT_EQ(pieces.ToString(), one.ToString()) << style.name << ", variant " << variant;
        ASSERT_EQ(pieces.Capacity(), one.Capacity());
      }
    }
  }
}

// The conversion object splits a large source by itself; one thread gives the same output.
TEST(ParallelConversion, LargeConversionMatchesOneThread) {
  auto convert = automation::MakeRef<Convert>();
  convert->CodeBegin()->Append(u"[BEGIN]");
  convert->SetCodeEndDoc(u"[END]");
  convert->SetLineBreak(u"[BR]");
  convert->SetCodeBlue(u"[K]");
  convert->SetCodeEndTag(u"[/]");
  convert->SetCodeGreen(u"[C]");
  convert->SetCodeLine(u"[L]");
  convert->SetSeperator(true);
  for (const char16_t* k : {u"Dim", u"As", u"Integer", u"Sub", u"End"}) convert->AddKeyWord(k);
  std::mt19937 random(9);
  auto input = automation::MakeRef<StringBuilder>();
  while (static_cast<size_t>(input->Length()) < kParallelMinUnits + kPieceUnits * 3) {
    input->Append(RandomSource(random, 1000));
  }
  convert->SetStringInput(input);
  if (ConversionWorkers(static_cast<size_t>(input->Length())) == 1) GTEST_SKIP() << "one core";
  convert->ConvertCode();
  const Text parallel = convert->StringOutput()->ToString();
  const int32_t parallelCapacity = convert->StringOutput()->Capacity();
  SetConversionThreads(1);
  convert->ConvertCode();
  SetConversionThreads(0);
  EXPECT_EQ(parallel, convert->StringOutput()->ToString());
  EXPECT_EQ(parallelCapacity, convert->StringOutput()->Capacity());
}

}  // namespace
}  // namespace vindral
