// One conversion of a ~20 MB generated VB source with HTML markup, as the program runs it, with
// the line colorizer and with accurate colouring, on one thread and on as many as it takes; then
// the same conversion streamed as UTF-8, into a file as codetint writes it or into nothing.
// Reports source throughput (bytes of the ANSI source file per second; source_MB_per_s in decimal
// megabytes) and the peak resident memory of the conversion against twice the UTF-16 size of
// source plus output.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "automation/Text.h"
#include "automation/Variant.h"
#include "bench_source.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"
#include "vindral/OutputFile.h"

namespace {

using automation::Text;
using automation::Variant;
using vindral::Convert;
using vindral::StringBuilder;
using bench::AddKeyWords;
using bench::SetHtmlMarkup;
using bench::SourceGenerator;

constexpr size_t kSourceCharacters = 20u << 20;

// Peak resident memory of the process in bytes, and a way to start measuring it anew.
double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Arguments: accurate colouring (1), with strings marked as the shipped scripts mark them; the
// conversion's threads at most (0 for one per core).
void BM_ConvertHtml(benchmark::State& state) {
  auto convert = automation::MakeRef<Convert>();
  AddKeyWords(*convert);
  SetHtmlMarkup(*convert);
  if (state.range(0)) {
    convert->SetAccurate(true);
    convert->SetCodeString(u"<span style=\"color:#A31515\">");
  }
  auto input = automation::MakeRef<StringBuilder>();
  SourceGenerator().AppendTo(*input, kSourceCharacters);
  input->HeapMinimize();
  convert->SetStringInput(input);
  const double sourceCharacters = input->Length();

  vindral::SetConversionThreads(static_cast<size_t>(state.range(1)));
  ResetPeakResident();
  for (auto _ : state) {
    convert->ConvertCode();
    benchmark::DoNotOptimize(convert->StringOutput().get());
  }
  const double peak = PeakResidentBytes();
  vindral::SetConversionThreads(0);
  const double outputCharacters = convert->StringOutput()->Length();
  const double budget = 2.0 * 2.0 * (sourceCharacters + outputCharacters);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sourceCharacters));  // printed in MiB/s
  state.counters["source_MB_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * sourceCharacters / 1e6, benchmark::Counter::kIsRate);
  state.counters["source_MB"] = sourceCharacters / 1e6;
  state.counters["output_MB"] = outputCharacters / 1e6;
  state.counters["peak_RSS_MB"] = peak / 1e6;
  state.counters["budget_MB"] = budget / 1e6;
  state.counters["peak_over_budget"] = peak / budget;
}
BENCHMARK(BM_ConvertHtml)
    ->ArgNames({"accurate", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// Arguments: accurate colouring (1); the threads (0 for one per core); the bytes written to a
// file in a temporary folder, replaced atomically and flushed (1), or dropped (0).
void BM_ConvertHtmlToFile(benchmark::State& state) {
  auto convert = automation::MakeRef<Convert>();
  AddKeyWords(*convert);
  SetHtmlMarkup(*convert);
  if (state.range(0)) {
    convert->SetAccurate(true);
    convert->SetCodeString(u"<span style=\"color:#A31515\">");
  }
  auto input = automation::MakeRef<StringBuilder>();
  SourceGenerator().AppendTo(*input, kSourceCharacters);
  input->HeapMinimize();
  convert->SetStringInput(input);
  const double sourceCharacters = input->Length();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("codetint-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const Text path = automation::FromUtf8((folder / "out.htm").string());
  const vindral::OutputEncoding utf8;

  vindral::SetConversionThreads(static_cast<size_t>(state.range(1)));
  ResetPeakResident();
  double bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    if (state.range(2)) {
      vindral::WriteFileAtomically(
          path, [&](const vindral::ByteWriter& write) { convert->ConvertCodeTo(utf8, write); }, vindral::FileSet());
      bytes = static_cast<double>(std::filesystem::file_size(folder / "out.htm"));
    } else {
      convert->ConvertCodeTo(utf8, [&](std::string_view piece) { bytes += static_cast<double>(piece.size()); });
    }
  }
  const double peak = PeakResidentBytes();
  vindral::SetConversionThreads(0);
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sourceCharacters));
  state.counters["source_MB_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * sourceCharacters / 1e6, benchmark::Counter::kIsRate);
  state.counters["output_MB"] = bytes / 1e6;
  state.counters["peak_RSS_MB"] = peak / 1e6;
}
BENCHMARK(BM_ConvertHtmlToFile)
    ->ArgNames({"accurate", "threads", "file"})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
