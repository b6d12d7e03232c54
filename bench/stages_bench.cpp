// The stages of a conversion one by one, on an 8 Mi-unit generated VB source with HTML markup, so a
// slowdown shows where it is: decoding the file's bytes, reading them from a file, escaping,
// colorizing the escaped text, keyword lookups, builder appends, and escaping with colorizing in
// pieces on 1 and on all workers; then the odd shapes: one line of 8 Mi units (finding its cuts,
// and colouring it accurately in the pieces they make) and a source of empty lines only.
// Throughput is of source units (printed as bytes, 2 per unit).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "LongLineCuts.h"
#include "OptionalConversion.h"
#include "ParallelConversion.h"
#include "StreamedInput.h"
#include "TextEscaper.h"
#include "bench_source.h"
#include "vindral/Convert.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"

namespace {

using automation::Text;
using automation::TextView;
using vindral::Convert;
using vindral::StringBuilder;

constexpr size_t kSourceUnits = 8u << 20;

struct Fixture {
  automation::Ref<Convert> convert = automation::MakeRef<Convert>();
  StringBuilder source;
  vindral::Markup markup;
  Text tab = u"\u00A0\u00A0\u00A0\u00A0";
  Text lineBreak = u"<br>";

  Fixture() {
    bench::AddKeyWords(*convert);
    bench::SetHtmlMarkup(*convert);
    bench::SourceGenerator().AppendTo(source, kSourceUnits);
    markup = vindral::Markup{u"<span style=\"color:#00007F\">", u"<span style=\"color:#007F00\">", u"</span>",
                             u"<hr style=\"border:0;border-top:1px solid #C0C0C0\">", true};
  }
};

Fixture& Shared() {
  static Fixture* const fixture = new Fixture;
  return *fixture;
}

void CountUnits(benchmark::State& state, size_t units) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * units * 2));
}

void BM_DecodeUtf8(benchmark::State& state) {
  const std::string bytes = "\xEF\xBB\xBF" + automation::ToUtf8(Shared().source.View());
  for (auto _ : state) benchmark::DoNotOptimize(vindral::InputTextFromBytes(bytes));
  CountUnits(state, Shared().source.View().size());
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

void BM_DecodeAnsi(benchmark::State& state) {
  const std::string bytes = automation::ToUtf8(Shared().source.View());  // ASCII: the same in the ANSI code page
  for (auto _ : state) benchmark::DoNotOptimize(vindral::InputTextFromBytes(bytes));
  CountUnits(state, Shared().source.View().size());
}
BENCHMARK(BM_DecodeAnsi)->Unit(benchmark::kMillisecond);

// The source's bytes decoded into a builder as codetint reads an input, on 1 thread and on all
// (0): ASCII with CR LF, ASCII with LF alone, UTF-8 with a few multi-byte characters, and empty
// lines ended by LF alone (each one a CR to add).
void BM_DecodeIntoBuilder(benchmark::State& state) {
  std::string bytes = automation::ToUtf8(Shared().source.View());
  if (state.range(1) == 1) std::erase(bytes, '\r');
  if (state.range(1) == 2) {
    for (size_t at = 0; at + 2 < bytes.size(); at += 997) bytes.replace(at, 2, "\xC3\xA9");
  }
  if (state.range(1) == 3) bytes.assign(bytes.size(), '\n');
  vindral::SetConversionThreads(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    StringBuilder builder;
    vindral::AppendInputText(builder, bytes);
    benchmark::DoNotOptimize(builder.View().data());
  }
  vindral::SetConversionThreads(0);
  static const char* const kLabels[] = {"CR LF", "LF", "UTF-8", "empty LF lines"};
  state.SetLabel(kLabels[state.range(1)]);
  CountUnits(state, Shared().source.View().size());
}
BENCHMARK(BM_DecodeIntoBuilder)
    ->ArgsProduct({{1, 0}, {0, 1, 2, 3}})
    ->ArgNames({"threads", "form"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The source read from a file into a builder as codetint reads an input, on 1 thread (as with
// -j 1) or on all (0): in stretches (on 1, through one small buffer; on several, each stretch read
// twice, to scan it and to decode it), or whole first (stream 0); ASCII with CR LF, ASCII with LF
// alone, UTF-8 with a few multi-byte characters, and that UTF-8 with one stray byte at its end
// (one thread reads the stretches again as Windows-1252 from the first multi-byte one).
// Throughput in file bytes.
void BM_ReadInputFile(benchmark::State& state) {
  std::string bytes = automation::ToUtf8(Shared().source.View());
  if (state.range(1) == 1) std::erase(bytes, '\r');
  if (state.range(1) >= 2) {
    for (size_t at = 0; at + 2 < bytes.size(); at += 997) bytes.replace(at, 2, "\xC3\xA9");
  }
  if (state.range(1) == 3) bytes += '\xE9';
  std::string path = (std::filesystem::temp_directory_path() / "codetint-bench-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    state.SkipWithError("no temporary file");
    return;
  }
  ::close(fd);
  vindral::StreamOptions options;
  options.stream = state.range(0) == 1;
  vindral::SetConversionThreads(static_cast<size_t>(state.range(2)));
  const Text name = automation::FromUtf8(path);
  for (auto _ : state) {
    StringBuilder builder;
    vindral::AppendInputFileWith(builder, name, {}, options);
    benchmark::DoNotOptimize(builder.View().data());
  }
  vindral::SetConversionThreads(0);
  ::unlink(path.c_str());
  static const char* const kLabels[] = {"CR LF", "LF", "UTF-8", "UTF-8, then not"};
  state.SetLabel(kLabels[state.range(1)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadInputFile)
    ->ArgsProduct({{1, 0}, {0, 1, 2, 3}, {1, 0}})
    ->ArgNames({"stream", "form", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Escape(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    StringBuilder escaped;
    vindral::EscapeText(f.source.View(), f.tab, escaped);
    benchmark::DoNotOptimize(escaped.View().data());
  }
  CountUnits(state, f.source.View().size());
}
BENCHMARK(BM_Escape)->Unit(benchmark::kMillisecond);

void BM_ColorizeEscaped(benchmark::State& state) {
  Fixture& f = Shared();
  StringBuilder escaped;
  vindral::EscapeText(f.source.View(), f.tab, escaped);
  vindral::LineColorizer colorizer(f.markup, f.convert->KeyWords());
  for (auto _ : state) {
    StringBuilder out;
    vindral::CodeWriter writer(out, f.lineBreak);
    colorizer.Colorize(escaped.View(), writer);
    writer.Finish();
    benchmark::DoNotOptimize(out.View().data());
  }
  CountUnits(state, escaped.View().size());
}
BENCHMARK(BM_ColorizeEscaped)->Unit(benchmark::kMillisecond);

// The general lookup (as for words with commas or codes past 127) of every word of the source's
// first lines, with the word in front of it.
void BM_KeyWordLookup(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<Text> words;
  const TextView text = f.source.View().substr(0, 1u << 20);
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find(u"\r\n", start), text.size());
    for (Text& word : Convert::SplitWords(text.substr(start, end - start))) words.push_back(std::move(word));
    start = end + 2;
  }
  const vindral::KeyWordTable& table = f.convert->KeyWords();
  for (auto _ : state) {
    int32_t found = 0;
    for (size_t i = 1; i < words.size(); ++i) found += table.Find(words[i], 2, words[i - 1]).entry >= 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (words.size() - 1)));
}
BENCHMARK(BM_KeyWordLookup)->Unit(benchmark::kMillisecond);

// Appends of line-sized pieces, as the colorizer's scanned path makes them.
void BM_BuilderAppends(benchmark::State& state) {
  Fixture& f = Shared();
  const TextView text = f.source.View();
  for (auto _ : state) {
    StringBuilder out;
    for (size_t start = 0; start < text.size(); start += 40) out.Append(text.substr(start, 40));
    benchmark::DoNotOptimize(out.View().data());
  }
  CountUnits(state, text.size());
}
BENCHMARK(BM_BuilderAppends)->Unit(benchmark::kMillisecond);

// Escaping and colorizing as the conversion does it, in pieces, on 1 worker and on one per core.
void BM_EscapeAndColorizePieces(benchmark::State& state) {
  Fixture& f = Shared();
  const TextView source = f.source.View();
  std::vector<size_t> targets;
  for (size_t at = vindral::kPieceUnits; at < source.size(); at += vindral::kPieceUnits) targets.push_back(at);
  const std::vector<size_t> boundaries = vindral::LineStartsAtOrAfter(source, targets);
  const size_t workers = state.range(0) ? static_cast<size_t>(state.range(0))
                                        : std::min<size_t>(std::thread::hardware_concurrency(), vindral::kMaxWorkers);
  for (auto _ : state) {
    StringBuilder out;
    vindral::BuilderSink sink(out);
    vindral::EscapeAndColorizeInPieces(source, f.tab, f.markup, f.convert->KeyWords(), f.lineBreak, sink, boundaries,
                                       workers);
    benchmark::DoNotOptimize(out.View().data());
  }
  state.counters["workers"] = static_cast<double>(workers);
  CountUnits(state, source.size());
}
BENCHMARK(BM_EscapeAndColorizePieces)->Arg(1)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One line of statements joined by ": ", as minified code, with strings, calls and keywords, and
// no comment; or the same statements one to a line.
Text LongLine(size_t units, const char16_t* separator = u": ") {
  static const char16_t* const kStatements[] = {
      u"Dim i As Long, j As Integer, s As String", u"Set rs = New ADODB.Recordset",
      u"If Len(s) > 0 And Not IsNull(v) Then", u"s = s & Left$(\"it's\", 12) & vbCrLf", u"Next i",
      u"Debug.Print \"Value: \"; Value, Now", u"MsgBox \"Resource '\" & ResID & \"' not found\", vbExclamation",
      u"Select Case Value", u"Case Is > 100: Exit Function", u"Do While j < 7: j = j + 1: Loop",
      u"With Me.Controls(\"txt1\")", u".Text = Trim$(.Text)", u"End With", u"x = a < b && c > d",
      u"Call SendMessage(hWnd, PM_REMOVE, 0&, ByVal 0&)", u"Return String.Format(\"{0} items\", list.Count)"};
  std::mt19937 random(5);
  Text line;
  while (line.size() < units) {
    line += kStatements[random() % std::size(kStatements)];
    line += separator;
  }
  return line + u"x = 0\r\n";
}

struct LongLineFixture {
  Text source = LongLine(kSourceUnits);
  std::vector<size_t> boundaries;
  vindral::ConversionOptions options;
  vindral::Markup markup = Shared().markup;
  LongLineFixture() {
    markup.separator = false;  // as the shipped scripts have it: a line with a procedure keyword stays whole
    options.accurate = true;
    options.codeString = u"<span style=\"color:#A31515\">";
    boundaries = vindral::CutsInsideLongLines(source, {source.size()}, Shared().convert->KeyWords(), false);
  }
};

LongLineFixture& LongShared() {
  static LongLineFixture* const fixture = new LongLineFixture;
  return *fixture;
}

// The serial scan that finds where one long line may be cut: the whole line, and a part that
// stays in the caches.
void BM_LongLineCuts(benchmark::State& state) {
  const LongLineFixture& f = LongShared();
  const TextView source = TextView(f.source).substr(0, static_cast<size_t>(state.range(0)));
  const size_t workers = state.range(1) ? static_cast<size_t>(state.range(1))
                                        : std::min<size_t>(std::thread::hardware_concurrency(), vindral::kMaxWorkers);
  size_t cuts = 0;
  for (auto _ : state) {
    cuts = vindral::CutsInsideLongLines(source, {source.size()}, Shared().convert->KeyWords(), false,
                                        vindral::kPieceUnits, workers)
               .size() -
           1;
    benchmark::DoNotOptimize(cuts);
  }
  state.counters["cuts"] = static_cast<double>(cuts);
  state.counters["workers"] = static_cast<double>(workers);
  CountUnits(state, source.size());
}
BENCHMARK(BM_LongLineCuts)
    ->ArgNames({"units", "workers"})
    ->Args({kSourceUnits, 1})
    ->Args({kSourceUnits, 0})
    ->Args({1 << 18, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Accurate colouring of the long line in the pieces its cuts make, on 1 worker and on one per core.
void BM_AccurateLongLinePieces(benchmark::State& state) {
  Fixture& shared = Shared();
  const LongLineFixture& f = LongShared();
  const size_t workers = state.range(0) ? static_cast<size_t>(state.range(0))
                                        : std::min<size_t>(std::thread::hardware_concurrency(), vindral::kMaxWorkers);
  for (auto _ : state) {
    StringBuilder out;
    vindral::BuilderSink sink(out);
    vindral::ConvertWithOptionsInPieces(f.source, shared.tab, f.markup, f.options, shared.convert->KeyWords(),
                                        shared.lineBreak, sink, f.boundaries, workers);
    benchmark::DoNotOptimize(out.View().data());
  }
  state.counters["workers"] = static_cast<double>(workers);
  CountUnits(state, f.source.size());
}
BENCHMARK(BM_AccurateLongLinePieces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same line whole on one thread, as without cuts.
void BM_AccurateLongLineWhole(benchmark::State& state) {
  Fixture& shared = Shared();
  const LongLineFixture& f = LongShared();
  for (auto _ : state) {
    StringBuilder out;
    vindral::CodeWriter writer(out, shared.lineBreak);
    vindral::ConvertWithOptions(f.source, shared.tab, f.markup, f.options, shared.convert->KeyWords(), writer);
    writer.Finish();
    benchmark::DoNotOptimize(out.View().data());
  }
  CountUnits(state, f.source.size());
}
BENCHMARK(BM_AccurateLongLineWhole)->Unit(benchmark::kMillisecond);

// The same statements one to a line, on one thread: what the long line costs per unit at most.
void BM_AccurateStatementLines(benchmark::State& state) {
  Fixture& shared = Shared();
  const LongLineFixture& f = LongShared();
  const Text source = LongLine(kSourceUnits, u"\r\n");
  for (auto _ : state) {
    StringBuilder out;
    vindral::CodeWriter writer(out, shared.lineBreak);
    vindral::ConvertWithOptions(source, shared.tab, f.markup, f.options, shared.convert->KeyWords(), writer);
    writer.Finish();
    benchmark::DoNotOptimize(out.View().data());
  }
  CountUnits(state, source.size());
}
BENCHMARK(BM_AccurateStatementLines)->Unit(benchmark::kMillisecond);

// The seed colorizer on the long line whole, and on the same statements one to a line: it cuts
// no line, so this is what one long line costs it on one thread.
void BM_SeedLongLine(benchmark::State& state) {
  Fixture& shared = Shared();
  const LongLineFixture& f = LongShared();
  const Text lines = LongLine(kSourceUnits, u"\r\n");
  const TextView source = state.range(0) ? TextView(f.source) : TextView(lines);
  vindral::LineColorizer colorizer(f.markup, shared.convert->KeyWords());
  for (auto _ : state) {
    StringBuilder out;
    vindral::CodeWriter writer(out, shared.lineBreak);
    colorizer.EscapeAndColorize(source, shared.tab, writer);
    writer.Finish();
    benchmark::DoNotOptimize(out.View().data());
  }
  state.SetLabel(state.range(0) ? "one line" : "lines");
  CountUnits(state, source.size());
}
BENCHMARK(BM_SeedLongLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Empty lines only, accurately and with the seed colorizer, on one thread.
void BM_EmptyLines(benchmark::State& state) {
  Fixture& shared = Shared();
  Text source;
  for (size_t i = 0; i < kSourceUnits / 2; ++i) source += u"\r\n";
  vindral::ConversionOptions options = LongShared().options;
  options.accurate = state.range(0) != 0;
  for (auto _ : state) {
    StringBuilder out;
    vindral::CodeWriter writer(out, shared.lineBreak);
    if (options.accurate) {
      vindral::ConvertWithOptions(source, shared.tab, shared.markup, options, shared.convert->KeyWords(), writer);
    } else {
      vindral::LineColorizer(shared.markup, shared.convert->KeyWords()).EscapeAndColorize(source, shared.tab, writer);
    }
    writer.Finish();
    benchmark::DoNotOptimize(out.View().data());
  }
  state.SetLabel(options.accurate ? "accurate" : "seed");
  CountUnits(state, source.size());
}
BENCHMARK(BM_EmptyLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
