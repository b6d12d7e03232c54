// Fuzzes the VBScript engine: any script text (the input read as UTF-8) run by a fresh script
// control with a short time limit, MsgBox and InputBox answered silently.
//
//   build-clang/fuzz/script_fuzz -timeout=20 build-clang/fuzz-corpus/script tests/vbscript/scripts
//
// A script may fail, but only with a numbered error that the control also records, and it may not
// run much past its limit. Nothing it made may outlive its control: libFuzzer's leak check (on
// under ASan, as fuzz/run runs it) fails an input that leaves memory behind.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "automation/Error.h"
#include "automation/Ref.h"
#include "automation/Text.h"
#include "vbscript/ScriptControl.h"
#include "vbscript/UserInterface.h"

namespace {

constexpr int32_t kLimitMs = 200;
// Well below libFuzzer's own limit, so that a greedy script ends in error 7 instead.
constexpr int32_t kMemoryLimitMb = 512;
// The clock is read between steps, and one step may be slow under the sanitizers.
constexpr auto kGrace = std::chrono::seconds(3);

class Silent : public vbscript::ScriptUserInterface {
 public:
  int MsgBox(const automation::Text&, int32_t, const automation::Text&) override { return 1; }
  std::optional<automation::Text> InputBox(const automation::Text&, const automation::Text&,
                                           const automation::Text& defaultText) override {
    return defaultText;
  }
};

[[noreturn]] void Fail(const char* what, std::string_view script) {
  std::cerr << what << "\n--- script ---\n" << script << "\n--------------\n";
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    vbscript::SetScriptUserInterface(std::make_shared<Silent>());
    return true;
  }();
  (void)installed;
  const std::string_view script(reinterpret_cast<const char*>(data), size);

  const auto started = std::chrono::steady_clock::now();
  {
    auto control = automation::MakeRef<vbscript::ScriptControl>();
    control->SetLanguage(u"VBScript");
    control->SetTimeout(kLimitMs);
    control->SetMemoryLimit(kMemoryLimitMb);
    try {
      control->AddCode(automation::FromUtf8(script));
      if (control->LastError().number != 0) Fail("a call that succeeded left an error behind", script);
    } catch (const automation::Error& e) {
      if (e.Number() == 0 || e.Description().empty()) Fail("an error without a number or description", script);
      if (e.Line() < 1 || e.Column() < 1) Fail("an error without its place in the script", script);
      if (control->LastError().number != e.Number()) Fail("the control recorded another error", script);
    } catch (const std::exception& e) {
      std::cerr << "escaped as " << e.what() << "\n";
      Fail("a failure that is no numbered error", script);
    }
  }  // the control and everything the script made are released here
  if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kLimitMs) + kGrace)
    Fail("the script ran past its time limit", script);
  return 0;
}
