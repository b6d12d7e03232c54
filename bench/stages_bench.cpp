// The stages of a conversion one by one, on an 8 Mi-unit generated VB source with HTML markup, so a
// slowdown shows where it is: decoding the file's bytes, escaping, colorizing the escaped text,
// keyword lookups, builder appends, and escaping with colorizing in pieces on 1 and on all workers.
// Throughput is of source units (printed as bytes, 2 per unit).
#include <benchmark/benchmark.h>

#include <thread>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "ParallelConversion.h"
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

}  // namespace

BENCHMARK_MAIN();
