// Scripts that run scripts again through the conversion object share the engine's limits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FileHelpers.h"
#include "ParallelConversion.h"
#include "ScriptHost.h"
#include "automation/DispatchTable.h"
#include "automation/Error.h"
#include "vbscript/ScriptControl.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"
#include "vindral/StringBuilder.h"

namespace {

namespace fs = std::filesystem;
using automation::Error;
using automation::Text;

class ScriptLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("codetint-limits-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Resources");
    std::ofstream(root_ / "Resources" / "Keywords.vbs") << "Convert.AddKeyWord \"Dim\"\r\n";
    convert_ = vindral::CreateConvertIn(vindral::files::ValidPath(automation::FromUtf8(root_.string())));
  }
  void TearDown() override { fs::remove_all(root_); }

  int32_t ErrorOf(const Text& code) {
    try {
      convert_->RunScript(code);
    } catch (const Error& e) {
      return e.Number();
    }
    return 0;
  }

  fs::path root_;
  automation::Ref<vindral::Convert> convert_;
};

TEST_F(ScriptLimitsTest, RunScriptCallingItselfEndsWithError28) {
  // The script's text lives in a member, the one thing that outlasts each run's engine.
  EXPECT_EQ(ErrorOf(u"Convert.CodeLine = \"Convert.RunScript Convert.CodeLine\" : Convert.RunScript Convert.CodeLine"),
            28);
  // The object still works afterwards.
  EXPECT_EQ(ErrorOf(u"Convert.CodeBlue = \"[K]\""), 0);
  EXPECT_EQ(convert_->CodeBlue(), u"[K]");
}

// Late.Call object, name: calls the member `name` of `object` a little after the script's time
// has run out, as a long call finds it between two pieces of its work.
class Late : public automation::Dispatchable<Late> {
 public:
  static constexpr const char16_t* kTypeName = u"Late";
  static const automation::DispatchTable<Late>& Table() {
    static const automation::DispatchTable<Late> table({
        {u"Call", automation::kInvokeMethod, 2, 2,
         [](Late&, uint32_t, automation::Arguments args) {
           // Past any coarse clock's step beyond the 1 ms limit the tests set.
           std::this_thread::sleep_for(std::chrono::milliseconds(30));
           return automation::CallByName(*args[0]->ToObject(), args[1]->ToText(), automation::kInvokeMethod, {});
         }},
    });
    return table;
  }
};

int32_t ErrorOfScript(vbscript::ScriptControl& control, const Text& code) {
  try {
    control.AddCode(code);
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(), u"The script ran longer than its time limit allows and was stopped");
    return e.Number();
  }
  return 0;
}

// A conversion of a large source stops between its pieces once the calling script's time is up,
// on one thread or on several, and leaves the prologue alone in StringOutput.
TEST_F(ScriptLimitsTest, ALongConversionStopsAtTheTimeLimit) {
  auto input = automation::MakeRef<vindral::StringBuilder>();
  const Text line = u"    Dim Total As Integer ' a comment \"with quotes\" & <markup>\r\n";
  Text chunk;
  while (chunk.size() < vindral::kPieceUnits) chunk += line;
  while (static_cast<size_t>(input->Length()) < 2 * vindral::kParallelMinUnits) input->Append(chunk);
  convert_->SetStringInput(input);
  convert_->CodeBegin()->Append(u"[BEGIN]");
  convert_->SetCodeEndDoc(u"[END]");
  for (const bool accurate : {false, true}) {
    for (const size_t threads : {1u, 4u}) {
      SCOPED_TRACE((accurate ? "accurate, " : "") + std::to_string(threads) + " threads");
      convert_->SetAccurate(accurate);
      vindral::SetConversionThreads(threads);
      auto control = automation::MakeRef<vbscript::ScriptControl>();
      control->SetLanguage(u"VBScript");
      control->SetTimeout(1);
      control->AddObject(u"Convert", automation::Ref<automation::Object>(convert_));
      control->AddObject(u"Late", automation::Ref<automation::Object>(automation::MakeRef<Late>()));
      EXPECT_EQ(ErrorOfScript(*control, u"Late.Call Convert, \"Convert\""), vbscript::kTimeoutError);
      const Text stopped = convert_->StringOutput()->ToString();
      EXPECT_TRUE(stopped == u"[BEGIN]") << "StringOutput holds " << stopped.size() << " units";
      // The object converts in full again once no limit is running.
      convert_->ConvertCode();
      const Text whole = convert_->StringOutput()->ToString();
      EXPECT_GT(whole.size(), static_cast<size_t>(input->Length()));
      EXPECT_EQ(whole.substr(whole.size() - 5), u"[END]");
    }
  }
  vindral::SetConversionThreads(0);
}

// StringBuilder.Find on a long text, and a read that waits for a pipe's writer, stop at the time
// limit too.
TEST_F(ScriptLimitsTest, LongBuilderSearchesAndWaitingReadsStopAtTheTimeLimit) {
  auto text = automation::MakeRef<vindral::StringBuilder>();
  text->Append(Text(size_t{1} << 22, u'a'));
  const fs::path fifo = root_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Text calls[] = {
      u"x = Text.Find(String(1000, \"a\") & \"b\")",
      u"x = Convert.ReadFile(\"" + automation::FromUtf8(fifo.string()) + u"\")",
  };
  for (const Text& call : calls) {
    SCOPED_TRACE(automation::ToUtf8(call));
    auto control = automation::MakeRef<vbscript::ScriptControl>();
    control->SetLanguage(u"VBScript");
    control->SetTimeout(1);
    control->AddObject(u"Convert", automation::Ref<automation::Object>(convert_));
    control->AddObject(u"Text", automation::Ref<automation::Object>(text));
    EXPECT_EQ(ErrorOfScript(*control, call), vbscript::kTimeoutError);
  }
}

}  // namespace
