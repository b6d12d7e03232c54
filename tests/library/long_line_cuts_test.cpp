#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "LongLineCuts.h"
#include "OptionalConversion.h"
#include "ParallelConversion.h"
#include "TextEscaper.h"
#include "vindral/Library.h"

namespace vindral {
namespace {

using automation::Text;
using automation::TextView;
using automation::Variant;

KeyWordTable Table() {
  KeyWordTable table;
  for (const char16_t* k : {u"Dim", u"As", u"Integer", u"Sub", u"End", u"Function", u"Property", u"If", u"Then",
                            u"Call", u"Left", u"Rem", u"Option", u"Compare"})
    table.Add(k, {});
  // Keywords whose answer depends on the word in front of them.
  table.Add(u"Get", {Variant(u"Property")});
  table.Add(u"Explicit", {Variant(u"Option")});
  table.Add(u"Text", {Variant(u"Compare")});
  table.Add(u"Mid$", {Variant(u"Call")});
  return table;
}

TEST(LongLineCuts, StatementColonsFastAndPlainAgree) {
  struct Case {
    const char16_t* line;
    std::vector<size_t> colons;
  };
  const Case cases[] = {
      {u"a: b:c", {1, 4}},
      {u"a = \"x: y\": b", {10}},
      {u"a = \"x\"\": y\": b", {12}},  // a doubled quote stays in the string
      {u"a: b ' c: d", {1}},
      {u"a: [b: c]: d", {1}},
      {u"a := 1: \"open: to the end", {2, 6}},
      {u"\"s\"::\"t\":", {3, 4, 8}},
  };
  for (const Case& c : cases) {
    const TextView line(c.line);
    StatementColons fast(line.data(), 0, line.size()), plain(line.data(), 0, line.size());
    std::vector<size_t> found;
    for (size_t at = fast.Next(); at < line.size(); at = fast.Next()) found.push_back(at);
    EXPECT_EQ(found, c.colons) << automation::ToUtf8(line);
    found.clear();
    for (size_t at = plain.NextPlain(); at < line.size(); at = plain.NextPlain()) found.push_back(at);
    EXPECT_EQ(found, c.colons) << automation::ToUtf8(line);
  }

  // Every kind of unit at every place of a block, and blocks left over at the end; units whose
  // low byte is a quote, a colon, an apostrophe or "[" are none.
  std::mt19937 random(3);
  static const char16_t kUnits[] = u"\"':[a =\r\nR1\t\u0122\u013A\uFF27\u015B";
  for (int round = 0; round < 3000; ++round) {
    Text line(random() % 70, u'a');
    for (char16_t& unit : line) unit = kUnits[random() % (std::size(kUnits) - 1)];
    const size_t begin = line.empty() ? 0 : random() % line.size();
    StatementColons fast(line.data(), begin, line.size()), plain(line.data(), begin, line.size());
    for (;;) {
      const size_t at = fast.Next();
      ASSERT_EQ(at, plain.NextPlain()) << automation::ToUtf8(line) << " from " << begin;
      if (at == line.size()) break;
    }
    const size_t from = line.empty() ? 0 : random() % line.size();
    ASSERT_EQ(FindLineEnd(line.data(), from, line.size()), FindLineEndPlain(line.data(), from, line.size()));
    const size_t crLf = line.find(u"\r\n", from);
    ASSERT_EQ(FindLineEndPlain(line.data(), from, line.size()), crLf == Text::npos ? line.size() : crLf);
    // Up to a place, its LF allowed a unit past it or not, counting the quotes on the way.
    const size_t to = from + random() % (line.size() - from + 1);
    const size_t bound = std::min(line.size(), to + random() % 2);
    bool fastOdd = false, plainOdd = false;
    const size_t fastEnd = FindLineEndCountingQuotes(line.data(), from, to, bound, fastOdd);
    ASSERT_EQ(fastEnd, FindLineEndCountingQuotesPlain(line.data(), from, to, bound, plainOdd));
    const size_t crLfBefore = line.substr(0, bound).find(u"\r\n", from);
    ASSERT_EQ(fastEnd, crLfBefore < to ? crLfBefore : to) << automation::ToUtf8(line);
    if (fastEnd == to) {
      ASSERT_EQ(fastOdd, plainOdd);
      ASSERT_EQ(plainOdd, std::count(line.begin() + from, line.begin() + to, u'"') % 2 == 1);
    }
  }
}

// Where a line is cut, with pieces of one unit: "|" marks each cut, and is not part of the source.
TEST(LongLineCuts, CutsStandAfterStatementSeparatorsOnly) {
  struct Case {
    const char16_t* marked;
    bool separator;
  };
  const Case cases[] = {
      {u"a = 1: |b = 2:|c = 3", false},
      {u"a:  \t|b", false},                       // spaces and a tab after the colon go with the piece before
      {u"a = \"x: y\": |b = \"\"\": \": |c", false},  // not inside strings
      {u"a: |b ' c: d", false},                   // nor in a comment
      {u"a: |b: Rem c: d", false},                // nor after Rem
      {u"Rem a: b", false},
      {u"10 Rem a: b", false},
      {u"a: |Remove: |x", false},
      {u"x: |a: [b: c]: d", false},               // nor after a bracketed name
      {u"a := 1: |b", false},                     // a named argument separates nothing
      {u"a: 10: |b", false},                      // a line number counts only at the line start
      {u"a: .b = 1: |c", false},                  // a member, and a unit that is no letter
      {u"a: \u00E9 = 1: |c", false},
      {u"a: Get b: |c = 1", false},               // a keyword that looks at the word in front
      {u"a: x Get: |c", false},
      {u"a: |x Mid: c: Explicit: Get$ = 1: |y", false},  // Get$ is looked up as Get too
      {u"a: |Dim b: |Call Left$(s)", false},
      // Words that end only past the first few units looked at after a colon.
      {u"a: nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn Get: |c", false},
      {u"a: |nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn = 1: |c", false},
      {u"a: |x [nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn Get]: c", false},
      {u"a: |b: |Sub c", false},
      {u"a: b: Sub c", true},                     // the separator goes by the whole line
      {u"a: |b: |c", true},
      {u"a = |b + |c * (d - |e.f) & \"g h\" & |k", false},  // a line without colons: after blanks
      {u"a = |b. c + |d", false},                   // not in front of a member name
      {u"a = |b + Rem + |c", false},                // nor in front of Rem
      {u"x = |y |z ' c d", false},
      {u"x _\r\na: b: c", false},                 // a line that goes on from the one before
      {u"' x _\r\na: b\r\nc: |d", false},
  };
  const KeyWordTable table = Table();
  for (const Case& c : cases) {
    Text source;
    std::vector<size_t> expected;
    for (const char16_t* u = c.marked; *u; ++u) {
      if (*u == u'|') {
        expected.push_back(source.size());
      } else {
        source += *u;
      }
    }
    EXPECT_EQ(CutsInsideLongLines(source, {}, table, c.separator, 1), expected) << automation::ToUtf8(c.marked);
  }
}

// With longer pieces most colons stand before the place the next cut is looked for; a Rem after
// one of them still ends the cutting.
TEST(LongLineCuts, ColonsBeforeTheNextCutStillMeetRem) {
  const char16_t* const cases[] = {
      u"a: b: Remove: |c: d: e: f: |g: h",
      u"a: b: Rem c: d: e: f: g: h: i: j",
      u"a: b:  Rem c: d: e: f: g: h: i: j",
      u"a: b:\tREM c: d: e: f: g: h: i: j",
      u"a: b: 10 Rem c: d: e: f: g: h: i",
      u"a: b: rem: c: d: e: f: g: h: i: j",
      u"a := b: c: d: |e := f: g: h",
  };
  const KeyWordTable table = Table();
  for (const char16_t* marked : cases) {
    Text source;
    std::vector<size_t> expected;
    for (const char16_t* u = marked; *u; ++u) {
      if (*u == u'|') {
        expected.push_back(source.size());
      } else {
        source += *u;
      }
    }
    EXPECT_EQ(CutsInsideLongLines(source, {}, table, false, 12), expected) << automation::ToUtf8(marked);
  }
}

// The seed colorizer's cuts, marked the same way.
TEST(LongLineCuts, SeedCutsStandAfterSpacesBeforeTheFirstMarker) {
  struct Case {
    const char16_t* marked;
    bool separator;
  };
  const Case cases[] = {
      {u"a = 1 |b = 2", false},
      {u"a  |b.c(d)", false},   // after a space only
      {u"a |b ' c d", false},    // not after the comment marker
      {u"a |bREM c d", false},   // in front of the word that holds it, at most
      {u"\"a |b\" |c", false},   // strings are plain text here
      {u"a b Get |c", false},    // a keyword that looks at the word in front
      {u"a \u00E9 |b\rc", false},
      {u"a |b |Sub |c", false},
      {u"a b Sub c", true},
      {u"x _\r\na |b", false},  // nothing goes on from line to line
  };
  const KeyWordTable table = Table();
  for (const Case& c : cases) {
    Text source;
    std::vector<size_t> expected;
    for (const char16_t* u = c.marked; *u; ++u) {
      if (*u == u'|') {
        expected.push_back(source.size());
      } else {
        source += *u;
      }
    }
    EXPECT_EQ(SeedCutsInsideLongLines(source, {}, table, c.separator, 1), expected) << automation::ToUtf8(c.marked);
  }
}

struct Styles {
  const char* name;
  Text blue, green, endTag, line, lineBreak;
};

const Styles kStyles[] = {
    {"html", u"<b>", u"<i>", u"</>", u"<hr>", u"<br>"},
    {"no line break", u"[K]", u"[C]", u"[/]", u"", u""},
    {"markup holding CR LF and lone CRs", u"[K]\r\n", u"\r[C]", u"[/]\r", u"\r\n[L]\r\n", u"[BR]"},
    {"markup that pairs CR and LF across marks", u"\n[K]", u"\n[C]", u"[/]\r", u"[L]", u"<br>"},
};

// Long lines of statements that meet at every awkward place: strings holding colons and quotes,
// comments and Rem, bracketed names, named arguments, keywords that look at the word in front,
// procedure keywords, runs of spaces and tabs, characters that escape, lone CRs and LFs.
Text RandomLongLines(std::mt19937& random, size_t lines, bool colons = true) {
  static const char16_t* const kStatements[] = {
      u"x = 1",        u"Dim a As Integer", u"Get x",        u"Property Get y", u"Explicit",   u"Option Explicit",
      u"Text",         u"Compare Text",     u"s = \"a: b\"", u"s = \"\"",       u"\"a\"\"b:\"", u"REM",
      u"Remove",       u"a!b = c",          u".Text = 1",    u"x$ = Mid$(y)",   u"Sub s",      u"End Sub",
      u"Function",     u"f a := 1",         u"\t",           u"   ",            u"\u00E9 = 1", u"a & b < c",
      u"\r",           u"\n",               u"_",            u" _",             u"1",          u"Call f(a, b)",
      u"Rem$ = 2",     u"If a Then b",      u"Left$(s, 1)",  u"a.b.c",          u"10",         u"a :  b",
      u"With a.",      u"rs!",              u"a.\u00A0",      u"s = \"it's [a]: b\"",
      u"PM_REMOVE",    u"x = 1Rem",         u"Rem1 = 0",     u"a = b\u00E9rem",
  };
  // What ends the cuts of its line: rarer, so that most of a line is cut.
  static const char16_t* const kStoppers[] = {u"' c: d",   u"Rem e: f", u"10 Rem x",          u"[a:b]",
                                              u"[x",       u"x = \"open", u"\u3000Rem g: h", u"\u00A0rem$"};
  static const char16_t* const kSeparators[] = {u": ", u":", u":  ", u":\t", u" : ", u":\t ", u" ", u""};
  static const char16_t* const kLineEnds[] = {u"\r\n", u"\r\n", u" _\r\n", u"' c _\r\n", u"\r\n\r\n"};
  Text source;
  for (size_t line = 0; line < lines; ++line) {
    const size_t statements = random() % 30;
    for (size_t s = 0; s < statements; ++s) {
      const TextView statement = random() % 40 == 0 ? kStoppers[random() % std::size(kStoppers)]
                                                     : kStatements[random() % std::size(kStatements)];
      if (!colons && statement.find(u':') != TextView::npos) continue;
      source += statement;
      source += colons ? kSeparators[random() % std::size(kSeparators)] : random() % 2 ? u" + " : u" ";
    }
    source += kLineEnds[random() % std::size(kLineEnds)];
  }
  return source;
}

struct Result {
  Text text;
  int32_t capacity;
  bool operator==(const Result&) const = default;
};

Result OneThread(TextView source, TextView tab, const Markup& markup, const ConversionOptions& options,
                 const KeyWordTable& table, TextView lineBreak) {
  StringBuilder out;
  out.Append(u"[BEGIN]");
  CodeWriter writer(out, lineBreak);
  ConvertWithOptions(source, tab, markup, options, table, writer);
  writer.Finish();
  return {out.ToString(), out.Capacity()};
}

Result InPieces(TextView source, TextView tab, const Markup& markup, const ConversionOptions& options,
                const KeyWordTable& table, TextView lineBreak, const std::vector<size_t>& boundaries,
                size_t workers) {
  StringBuilder out;
  out.Append(u"[BEGIN]");
  BuilderSink sink(out);
  ConvertWithOptionsInPieces(source, tab, markup, options, table, lineBreak, sink, boundaries, workers);
  return {out.ToString(), out.Capacity()};
}

// Cut wherever a cut is allowed, all at once and one at a time: the text and capacity of one
// thread converting the lines whole.
TEST(LongLineCuts, CutLinesGiveTheTextAndCapacityOfWholeLines) {
  const KeyWordTable table = Table();
  std::mt19937 random(77);
  size_t cutsMade = 0;
  for (const Styles& style : kStyles) {
    for (bool separator : {false, true}) {
      const Markup markup{style.blue, style.green, style.endTag, style.line, separator};
      for (int variant = 0; variant < 4; ++variant) {
        ConversionOptions options;
        options.accurate = true;
        options.vbNet = variant == 1;
        options.plainEscaping = variant == 2;
        options.codeString = u"[S]";
        const Text tab = variant == 2 ? u"\u2192" : u"  ";
        // The last variant has no colons: its lines are cut after blanks.
        const Text source = RandomLongLines(random, 12, variant != 3);
        const Result one = OneThread(source, tab, markup, options, table, style.lineBreak);

        std::vector<size_t> lineStarts(source.size() + 1);
        for (size_t i = 0; i < lineStarts.size(); ++i) lineStarts[i] = i;
        lineStarts = StatelessLineStarts(source, LineStartsAtOrAfter(source, lineStarts));
        lineStarts.erase(std::unique(lineStarts.begin(), lineStarts.end()), lineStarts.end());
        const std::vector<size_t> cuts = CutsInsideLongLines(source, {}, table, separator, 1);
        cutsMade += cuts.size();
        const std::vector<size_t> both = CutsInsideLongLines(source, lineStarts, table, separator, 1);
        for (size_t workers : {1u, 3u}) {
          ASSERT_EQ(InPieces(source, tab, markup, options, table, style.lineBreak, cuts, workers), one)
              << style.name << ", variant " << variant << ", separator " << separator;
          ASSERT_EQ(InPieces(source, tab, markup, options, table, style.lineBreak, both, workers), one)
              << style.name << ", variant " << variant << ", separator " << separator << ", with line starts";
        }
        for (size_t cut : cuts) {
          ASSERT_EQ(InPieces(source, tab, markup, options, table, style.lineBreak, {cut}, 1), one)
              << style.name << ", variant " << variant << ", cut at " << cut << " of "
              << automation::ToUtf8(source);
        }
      }
    }
  }
  EXPECT_GT(cutsMade, 100u);  // the sources are cut at many places
}

// A line searched in stretches on several workers: with pieces of one unit, every place fit for a
// cut, as one walk over the line finds them; with longer pieces, other places that are as fit.
TEST(LongLineCuts, StretchesOfALineGiveTheCutsOfOneWalk) {
  const KeyWordTable table = Table();
  std::mt19937 random(79);
  for (int round = 0; round < 40; ++round) {
    const bool separator = round % 4 == 3;
    const Text source = RandomLongLines(random, 6, round % 5 != 4);
    const std::vector<size_t> walked = CutsInsideLongLines(source, {}, table, separator, 1);
    for (size_t stretch : {1u, 2u, 3u, 7u, 16u, 17u, 64u}) {
      for (size_t workers : {2u, 3u})
        ASSERT_EQ(CutsInsideLongLines(source, {}, table, separator, 1, workers, stretch), walked)
            << "stretches of " << stretch << " in " << automation::ToUtf8(source);
    }
  }

  const Styles& style = kStyles[0];
  for (bool separator : {false, true}) {
    const Markup markup{style.blue, style.green, style.endTag, style.line, separator};
    ConversionOptions options;
    options.accurate = true;
    options.codeString = u"[S]";
    const Text source = RandomLongLines(random, 12);
    const Result one = OneThread(source, u"  ", markup, options, table, style.lineBreak);
    for (size_t stretch : {5u, 40u}) {
      const std::vector<size_t> cuts = CutsInsideLongLines(source, {}, table, separator, 8, 4, stretch);
      ASSERT_FALSE(cuts.empty());
      ASSERT_EQ(InPieces(source, u"  ", markup, options, table, style.lineBreak, cuts, 3), one)
          << "stretches of " << stretch << ", separator " << separator;
    }
  }
}

// One long line of the random statements: the random lines' statements up to their first line
// end, joined by ": ".
Text RandomJoinedLine(std::mt19937& random) {
  Text line;
  while (line.size() < 1500 + random() % 3000) {
    Text some = RandomLongLines(random, 1);
    some.resize(FindLineEnd(some.data(), 0, some.size()));
    line += some + u": ";
  }
  line.resize(FindLineEnd(line.data(), 0, line.size()));
  return line;
}

// Passing over the colons in front of the next cut a block at a time gives the cuts of reading
// each, on one worker and in stretches, for pieces short and long.
TEST(LongLineCuts, SkippingAheadGivesTheCutsOfReadingEveryColon) {
  const KeyWordTable table = Table();
  std::mt19937 random(89);
  size_t cutsMade = 0;
  for (int round = 0; round < 30; ++round) {
    Text source;
    for (int line = 0; line < 4; ++line) source += RandomJoinedLine(random) + u"\r\n" + RandomLongLines(random, random() % 3);
    for (size_t pieceUnits : {size_t{1}, size_t{17} + random() % 60, size_t{200} + random() % 600}) {
      for (auto [workers, stretch] : {std::pair<size_t, size_t>{1, 1}, {3, 64 + random() % 64}, {2, 1000}}) {
        const std::vector<size_t> skipped =
            CutsInsideLongLines(source, {}, table, false, pieceUnits, workers, stretch, true);
        ASSERT_EQ(CutsInsideLongLines(source, {}, table, false, pieceUnits, workers, stretch, false), skipped)
            << "pieces of " << pieceUnits << ", " << workers << " workers, stretches of " << stretch << ": "
            << automation::ToUtf8(source);
        cutsMade += skipped.size();
      }
    }
  }
  EXPECT_GT(cutsMade, 1000u);
}

// The cuts a cutter gives for `line` coming `step` units at a time, from the line's start.
std::vector<size_t> CutsAsItComes(TextView line, size_t step, LongLineCutter& cutter) {
  std::vector<size_t> cuts;
  size_t base = 0;
  for (size_t size = std::min(step, line.size());; size = std::min(size + step, line.size())) {
    while (const size_t cut = cutter.Next(line.substr(base, size - base))) {
      EXPECT_LE(base + cut, size);
      cuts.push_back(base + cut);
      base += cut;
      cutter.Restart();
    }
    if (size == line.size()) return cuts;
  }
}

// One line that comes a stretch at a time, cut as it comes: every cut is one that the walk over
// the whole line finds fit (with pieces of one unit, it finds them all), whatever the stretches;
// after a Rem, a comment or a bracketed name, and in the units not yet judged, none. Passing over
// the colons in front of the next cut sixteen units at a time gives the cuts of reading each.
TEST(LongLineCuts, CutterOfALineThatComesInStretchesCutsWhereTheWalkMay) {
  const KeyWordTable table = Table();
  std::mt19937 random(83);
  size_t cutsMade = 0;
  for (int round = 0; round < 60; ++round) {
    const Text line = RandomJoinedLine(random);
    const std::vector<size_t> fit = CutsInsideLongLines(line + u"\r\n", {}, table, false, 1);
    for (size_t step : {size_t{1} + random() % 40, size_t{300} + random() % 700, line.size()}) {
      for (size_t pieceUnits : {size_t{1}, size_t{17} + random() % 60, size_t{200} + random() % 600}) {
        LongLineCutter cutter(table, pieceUnits);
        const std::vector<size_t> cuts = CutsAsItComes(line, step, cutter);
        for (size_t cut : cuts) {
          ASSERT_TRUE(std::binary_search(fit.begin(), fit.end(), cut))
              << "cut at " << cut << " in stretches of " << step << ": " << automation::ToUtf8(line);
        }
        // Nothing is judged without the units a Rem test and the look-ahead read after it.
        if (!cuts.empty()) {
          EXPECT_LT(cuts.back() + 256, line.size());
        }
        LongLineCutter reading(table, pieceUnits, false);
        ASSERT_EQ(CutsAsItComes(line, step, reading), cuts)
            << "pieces of " << pieceUnits << " in stretches of " << step << ": " << automation::ToUtf8(line);
        cutsMade += cuts.size();
      }
    }
  }
  EXPECT_GT(cutsMade, 500u);
}

bool HoldsLineEndUnit(const Styles& style) {
  for (const Text* text : {&style.blue, &style.green, &style.endTag, &style.line})
    if (text->find_first_of(u"\r\n") != Text::npos) return true;
  return false;
}

// The seed colorizer cut wherever its cuts are allowed: the text and capacity of whole lines, for
// markup free of CR and LF (a keyword's end tag may end a piece, and could pair with what follows).
TEST(LongLineCuts, SeedCutLinesGiveTheTextAndCapacityOfWholeLines) {
  const KeyWordTable table = Table();
  std::mt19937 random(78);
  size_t cutsMade = 0;
  for (const Styles& style : kStyles) {
    if (HoldsLineEndUnit(style)) continue;
    for (bool separator : {false, true}) {
      const Markup markup{style.blue, style.green, style.endTag, style.line, separator};
      for (bool plain : {false, true}) {
        const Text tab = u"  ";
        // Fewer comment markers than in the accurate sources: each ends the cuts of its line.
        Text source = RandomLongLines(random, 12);
        for (char16_t& c : source)
          if (c == u'\'' && random() % 4) c = u'"';
        Result one;
        const std::vector<size_t> cuts = SeedCutsInsideLongLines(source, {}, table, separator, 1);
        cutsMade += cuts.size();
        auto inPieces = [&](const std::vector<size_t>& boundaries, size_t workers) {
          StringBuilder out;
          out.Append(u"[BEGIN]");
          BuilderSink sink(out);
          if (plain) {
            ConversionOptions options;
            options.plainEscaping = true;
            ConvertWithOptionsInPieces(source, tab, markup, options, table, style.lineBreak, sink, boundaries, workers);
          } else {
            EscapeAndColorizeInPieces(source, tab, markup, table, style.lineBreak, sink, boundaries, workers);
          }
          return Result{out.ToString(), out.Capacity()};
        };
        if (plain) {
          ConversionOptions options;
          options.plainEscaping = true;
          one = OneThread(source, tab, markup, options, table, style.lineBreak);
        } else {
          StringBuilder out;
          out.Append(u"[BEGIN]");
          CodeWriter writer(out, style.lineBreak);
          LineColorizer(markup, table).EscapeAndColorize(source, tab, writer);
          writer.Finish();
          one = Result{out.ToString(), out.Capacity()};
        }
        for (size_t workers : {1u, 3u})
          ASSERT_EQ(inPieces(cuts, workers), one) << style.name << ", separator " << separator << ", plain " << plain;
        for (size_t cut : cuts)
          ASSERT_EQ(inPieces({cut}, 1), one) << style.name << ", cut at " << cut << " of " << automation::ToUtf8(source);
      }
    }
  }
  EXPECT_GT(cutsMade, 100u);
}

// A large source of one long line converts in pieces by itself, with either colorizer: on several
// threads, and accurately also on one.
TEST(LongLineCuts, LongLineOfALargeSourceConvertsInPieces) {
  const KeyWordTable table = Table();
  Text line;
  std::mt19937 random(5);
  static const char16_t* const kStatements[] = {u"Dim a As Integer", u"s = \"a: b\" & Left$(t, 2)",
                                                u"If a Then b = 1",  u"Get x",
                                                u"Call f(a, b)",     u"c = d < e"};
  while (line.size() < kParallelMinUnits + 3 * kPieceUnits) {
    line += kStatements[random() % std::size(kStatements)];
    line += u": ";
  }
  const Text source = u"x = 1\r\n" + line + u"y\r\nz = 2";
  ASSERT_GT(CutsInsideLongLines(source, {source.size()}, table, false).size(), 10u);
  const Markup markup{u"<b>", u"<i>", u"</>", u"<hr>", false};
  ConversionOptions options;
  options.accurate = true;
  options.codeString = u"[S]";
  const Result one = OneThread(source, u"  ", markup, options, table, u"<br>");
  for (size_t threads : {4u, 1u}) {
    SetConversionThreads(threads);
    StringBuilder out;
    out.Append(u"[BEGIN]");
    BuilderSink sink(out);
    EXPECT_TRUE(ConvertWithOptionsInParallel(source, u"  ", markup, options, table, u"<br>", sink));
    EXPECT_EQ((Result{out.ToString(), out.Capacity()}), one) << threads << " threads";
  }
  SetConversionThreads(4);

  // The seed colorizer, also with markup whose CR and LF keep it from cutting.
  ASSERT_GT(SeedCutsInsideLongLines(source, {source.size()}, table, false).size(), 10u);
  for (const Markup& seedMarkup : {markup, Markup{u"\n<b>", u"<i>", u"</>\r", u"<hr>", false}}) {
    StringBuilder whole, pieces;
    CodeWriter writer(whole, u"<br>");
    LineColorizer(seedMarkup, table).EscapeAndColorize(source, u"  ", writer);
    writer.Finish();
    BuilderSink sink(pieces);
    EXPECT_TRUE(EscapeAndColorizeInParallel(source, u"  ", seedMarkup, table, u"<br>", sink));
    EXPECT_EQ(pieces.ToString(), whole.ToString());
    EXPECT_EQ(pieces.Capacity(), whole.Capacity());
  }
  SetConversionThreads(0);
}

// Runs of empty lines write their line ends at once: the text and capacity of the loops that go
// line by line (escaping all first, or escaping line by line as for tab texts that make lines),
// after a CR held back, a comment going on, and over more lines than one batch.
TEST(LongLineCuts, EmptyLinesWriteWhatLineByLineWrites) {
  const KeyWordTable table = Table();
  Text many;
  for (int i = 0; i < 9000; ++i) many += u"\r\n";
  const Text sources[] = {u"\r\n\r\n\r\nx\r\n\r\n", u"a\r\r\n\r\n\r\nb", u"' c _\r\n\r\n\r\nd _\r\n\r\nRem",
                          u"\r\n", u"x\r\n\r\n", many + u"Sub f\r\n" + many};
  for (const Styles& style : kStyles) {
    const Markup markup{style.blue, style.green, style.endTag, style.line, true};
    for (const Text& source : sources) {
      auto result = [&](auto&& convert) {
        StringBuilder out;
        out.Append(u"[BEGIN]");
        CodeWriter writer(out, style.lineBreak);
        convert(writer);
        writer.Finish();
        return Result{out.ToString(), out.Capacity()};
      };
      const Result seed = result([&](CodeWriter& writer) {
        LineColorizer(markup, table).EscapeAndColorize(source, u"  ", writer);
      });
      const Result seedEscapedFirst = result([&](CodeWriter& writer) {
        StringBuilder escaped;
        EscapeText(source, u"  ", escaped);
        LineColorizer(markup, table).Colorize(escaped.View(), writer);
      });
      EXPECT_EQ(seed, seedEscapedFirst) << style.name;
      for (bool lineNumbers : {false, true}) {
        ConversionOptions options;
        options.accurate = true;
        options.lineNumbers = lineNumbers;
        options.codeLineNumber = u"[N]";
        const Result accurate = result([&](CodeWriter& writer) {
          ConvertWithOptions(source, u"  ", markup, options, table, writer);
        });
        options.lineEndsStayPut = false;  // the loop that escapes line by line on its own
        const Result lineByLine = result([&](CodeWriter& writer) {
          ConvertWithOptions(source, u"  ", markup, options, table, writer);
        });
        EXPECT_EQ(accurate, lineByLine) << style.name << (lineNumbers ? ", numbered" : "");
      }
    }
  }
}


// An empty keyword stands for the empty word between two word ends (a code from 32768 up is one);
// its context is the word before it, which a cut must not take away.
TEST(LongLineCuts, SeedCutsKeepTheContextOfAnEmptyKeyWord) {
  KeyWordTable table = Table();
  table.Add(u"", {Variant(u"x")});
  const Markup markup{u"<b>", u"<i>", u"</b>", u"<hr>", false};
  const Text source =
      u"t a\uFFFF\uFFFF\uFFFF b Dim Integer, Ge\u00A0@Then\u9420\u9494\u2B94 x \u9494 x\u9494\u9494 y Then\u9494 Ge\u00A0a\u9420b\u9420c.d(e)"
      u"\u9420\u9494 z";
  StringBuilder whole;
  CodeWriter writer(whole, u"<br>");
  LineColorizer(markup, table).EscapeAndColorize(source, u"  ", writer);
  writer.Finish();
  for (size_t units = 1; units < source.size(); ++units) {
    const std::vector<size_t> cuts = SeedCutsInsideLongLines(source, {}, table, false, units);
    StringBuilder out;
    BuilderSink sink(out);
    EscapeAndColorizeInPieces(source, u"  ", markup, table, u"<br>", sink, cuts, 1);
    ASSERT_EQ(automation::ToUtf8(out.ToString()), automation::ToUtf8(whole.ToString())) << "pieces of " << units;
  }
}

}  // namespace
}  // namespace vindral
