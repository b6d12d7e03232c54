// A keywords-style script (250 AddKeyWord calls, some with context words) compiled and run from
// scratch each iteration in a new script control, against a host object that records the calls.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "automation/DispatchTable.h"
#include "vbscript/ScriptControl.h"

namespace {

using automation::Arguments;
using automation::Text;
using automation::Variant;

class KeywordSink : public automation::Dispatchable<KeywordSink> {
 public:
  static constexpr const char16_t* kTypeName = u"Convert";
  static const automation::DispatchTable<KeywordSink>& Table() {
    static const automation::DispatchTable<KeywordSink> table({
        {u"AddKeyWord", automation::kInvokeMethod, 1, automation::kParamArray,
         [](KeywordSink& self, uint32_t, Arguments args) {
           self.words.push_back(args[0]->ToText());
           self.contexts += args.size() - 1;
           return Variant();
         }},
    });
    return table;
  }
  std::vector<Text> words;
  size_t contexts = 0;
};

Text KeywordsScript() {
  std::string script = "' Keywords to color\r\nOption Explicit\r\n";
  for (int i = 0; i < 250; ++i) {
    script += "Convert.AddKeyWord \"Keyword" + std::to_string(i) + "\"";
    if (i % 10 == 0) script += ", \"Property\", \"Declare\"";
    script += "\r\n";
  }
  return automation::FromUtf8(script);
}

void KeywordsScriptFromScratch(benchmark::State& state) {
  const Text script = KeywordsScript();
  for (auto _ : state) {
    auto sink = automation::MakeRef<KeywordSink>();
    vbscript::ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.AddObject(u"Convert", automation::Ref<automation::Object>(sink));
    control.AddCode(script);
    if (sink->words.size() != 250 || sink->contexts != 50) state.SkipWithError("keywords not recorded");
    benchmark::DoNotOptimize(sink->words.data());
  }
}
BENCHMARK(KeywordsScriptFromScratch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
