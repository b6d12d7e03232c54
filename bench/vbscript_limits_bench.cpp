// What the script limits cost and what the linear searches gain: loop steps and calls (each reads
// the deadline's clock), InStr with text comparison on the texts that once took 30 s in one call,
// Replace with a million hits, and releasing a long chain of class instances.
#include <benchmark/benchmark.h>

#include "vbscript/ScriptControl.h"

namespace {

using automation::Text;
using vbscript::ScriptControl;

void Prepare(ScriptControl& control, const Text& code) {
  control.SetLanguage(u"VBScript");
  control.SetTimeout(ScriptControl::kNoTimeout);
  control.AddCode(code);
}

void BM_LoopSteps(benchmark::State& state) {
  ScriptControl control;
  Prepare(control, u"Sub Run(n) : For i = 1 To n : s = s + i : Next : End Sub");
  for (auto _ : state) control.ExecuteStatement(u"Run 100000");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LoopSteps);

void BM_Calls(benchmark::State& state) {
  ScriptControl control;
  Prepare(control, u"Function Id(v) : Id = v : End Function\r\nSub Run(n) : For i = 1 To n : x = Id(i) : Next : End Sub");
  for (auto _ : state) control.ExecuteStatement(u"Run 100000");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Calls);

// 320,000 and 160,000 characters, a needle whose every prefix recurs: the worst case of a plain scan.
void BM_InStrTextCompare(benchmark::State& state) {
  ScriptControl control;
  Prepare(control, u"a = String(320000, \"A\") : b = String(160000, \"a\") & \"b\"");
  const Text call = state.range(0) ? u"InStr(1, a, b, vbTextCompare)" : u"InStr(1, a, b, vbBinaryCompare)";
  for (auto _ : state) benchmark::DoNotOptimize(control.Eval(call));
  state.SetBytesProcessed(state.iterations() * 320000 * 2);
}
BENCHMARK(BM_InStrTextCompare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A million replacements in a growing text: each step asks the memory budget for the whole size.
void BM_ReplaceManyHits(benchmark::State& state) {
  ScriptControl control;
  Prepare(control, u"a = String(2 ^ 20, \"a\")");
  for (auto _ : state) benchmark::DoNotOptimize(control.Eval(u"Len(Replace(a, \"a\", \"bc\"))"));
  state.SetItemsProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_ReplaceManyHits)->Unit(benchmark::kMillisecond);

void BM_ReleaseChain(benchmark::State& state) {
  ScriptControl control;
  Prepare(control,
          u"Class Link : Public Next_ : End Class\r\n"
          u"Sub Run(n) : Set head = Nothing : For i = 1 To n : Set l = New Link : Set l.Next_ = head : Set head = l : Next : End Sub");
  for (auto _ : state) control.ExecuteStatement(u"Run 100000");
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ReleaseChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
