// What no script may do to its host: run past the time limit, take the stack or the memory, or
// leave cycles of its objects behind when its engine goes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TestHost.h"
#include "automation/DispatchTable.h"
#include "automation/Interruption.h"
#include "vbscript/ScriptControl.h"

namespace {

using automation::Error;
using automation::Ref;
using automation::Text;
using automation::Variant;
using vbscript::ScriptControl;
using vbscript::testing::TestHost;

struct Outcome {
  int32_t number = 0;
  std::string what;
  Text description;
};

Outcome RunCode(ScriptControl& control, const Text& code) {
  try {
    control.AddCode(code);
  } catch (const Error& e) {
    return {e.Number(), e.what(), e.Description()};
  }
  return {};
}

// Runs `body` on a thread of its own with a stack of `bytes`.
void OnSmallStack(size_t bytes, std::function<void()> body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto start = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, start, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(ScriptLimits, RecursionOnASmallStackEndsWithError28) {
  const Text scripts[] = {
      u"Function Down(n) : Down = Down(n + 1) + 1 : End Function : Down 1",
      u"Sub Down(n, s) : Dim a, b, c : a = s & n : Down n + 1, a : End Sub : Down 1, \"\"",
      u"x = \"Execute x\" : Execute x",
      u"x = \"Eval(x)\" : y = Eval(x)",
  };
  // Smaller than the engine's own depth limit needs, at any build's frame sizes.
  for (size_t stack : {size_t{2} << 20, size_t{3} << 20}) {
    for (const Text& script : scripts) {
      Outcome outcome;
      OnSmallStack(stack, [&] {
        ScriptControl control;
        control.SetLanguage(u"VBScript");
        outcome = RunCode(control, script);
      });
      EXPECT_EQ(outcome.number, 28) << automation::ToUtf8(script) << " on " << (stack >> 20) << " MB";
    }
  }
}

TEST(ScriptLimits, DeeplyNestedArraysCopyAndGoOnASmallStack) {
  Outcome outcome;
  bool nested = false;
  OnSmallStack(size_t{128} << 10, [&] {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    // Copying the whole nest at every level: a few million element copies in all.
    control.SetTimeout(ScriptControl::kNoTimeout);
    outcome = RunCode(control, u"a = Empty : For i = 1 To 1000 : a = Array(a) : Next : b = a : a = Empty");
    if (outcome.number == 0) nested = control.Eval(u"IsArray(b(0)(0)(0)) And UBound(b) = 0").ToBool();
  });
  EXPECT_EQ(outcome.number, 0) << outcome.what;
  EXPECT_TRUE(nested);
}

TEST(ScriptLimits, MemoryLimitEndsWithError7) {
  const Text keeps = u"Dim a(100) : For i = 0 To 100 : a(i) = String(2 ^ 22, \"x\") : Next";
  struct Case {
    const char16_t* name;
    Text code;
  } cases[] = {
      {u"strings kept", keeps},
      {u"one concatenation too many", u"s = Space(2 ^ 22) : Dim a(100) : For i = 0 To 100 : a(i) = s & i : Next"},
      {u"an array", u"ReDim a(2 ^ 24 - 1)"},
      // An inner control's own default is no way around the outer one's limit.
      {u"inside an inner control",
       u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\" : e.AddCode "
       u"\"Dim a(100) : For i = 0 To 100 : a(i) = String(2 ^ 22, \"\"x\"\") : Next\""},
  };
  for (const Case& c : cases) {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.SetMemoryLimit(64);
    Outcome outcome = RunCode(control, c.code);
    EXPECT_EQ(outcome.number, 7) << automation::ToUtf8(c.name);
    EXPECT_EQ(outcome.what, "Out of memory (error 7)") << automation::ToUtf8(c.name);
  }
  ScriptControl control;
  control.SetLanguage(u"VBScript");
  EXPECT_EQ(control.MemoryLimit(), ScriptControl::kDefaultMemoryLimit);
  EXPECT_THROW(control.SetMemoryLimit(-2), Error);
  control.AddCode(u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.MemoryLimit = 16");
  EXPECT_EQ(control.Eval(u"e.MemoryLimit").ToLong(), 16);
}

TEST(ScriptLimits, TimeoutErrorSaysWhatHappened) {
  ScriptControl control;
  control.SetLanguage(u"VBScript");
  control.SetTimeout(50);
  Outcome outcome = RunCode(control, u"Do : Loop");
  EXPECT_EQ(outcome.number, vbscript::kTimeoutError);
  EXPECT_EQ(outcome.description, u"The script ran longer than its time limit allows and was stopped");
  EXPECT_EQ(control.LastError().description, outcome.description);
}

TEST(ScriptLimits, LongTextSearchesStopAtTheDeadline) {
  // Each call alone searches hundreds of megabytes: the limit must stop the call itself.
  const char16_t* calls[] = {
      u"InStr(1, a, b, vbTextCompare)",
      u"InStr(a, b)",
      u"InStrRev(a, b, -1, vbTextCompare)",
      u"UBound(Split(a, b, -1, vbTextCompare))",
      u"Len(Replace(a, b, \"c\", 1, -1, vbTextCompare))",
  };
  ScriptControl control;
  control.SetLanguage(u"VBScript");
  control.SetTimeout(ScriptControl::kNoTimeout);
  control.AddCode(u"a = String(2 ^ 27, \"a\") : b = String(1000, \"a\") & \"b\"");
  control.SetTimeout(10);
  for (const char16_t* call : calls) {
    int32_t number = 0;
    try {
      control.Eval(call);
    } catch (const Error& e) {
      number = e.Number();
    }
    EXPECT_EQ(number, vbscript::kTimeoutError) << automation::ToUtf8(call);
  }
}

// Cycles among a script's objects: what nothing outside holds goes with the engine or at Reset.
// Work.Long: a host call that finds the time up between two pieces of its work.
class Work : public automation::Dispatchable<Work> {
 public:
  static constexpr const char16_t* kTypeName = u"Work";
  static const automation::DispatchTable<Work>& Table() {
    static const automation::DispatchTable<Work> table({
        {u"Long", automation::kInvokeMethod, 0, 0,
         [](Work& self, uint32_t, automation::Arguments) {
           automation::CheckInterruption();
           std::this_thread::sleep_for(std::chrono::milliseconds(30));  // well past the 1 ms limit
           automation::CheckInterruption();
           ++self.finished;
           return Variant();
         }},
    });
    return table;
  }
  int finished = 0;
};

int checksBefore = 0;
void CountingCheck() { ++checksBefore; }

TEST(ScriptLimits, HostCallsStopAtTheDeadlineBetweenPiecesOfWork) {
  // A host's own check is set aside while scripts run, and is back afterwards.
  automation::SetInterruptionCheck(&CountingCheck);
  auto work = automation::MakeRef<Work>();
  for (const bool nested : {false, true}) {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.SetTimeout(1);
    control.AddObject(u"Work", Ref<automation::Object>(work));
    const Text code = nested ? Text(u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
                                    u"e.Timeout = -1 : e.AddObject \"Work\", Work : e.AddCode \"Work.Long\"")
                             : Text(u"Work.Long");
    Outcome outcome = RunCode(control, code);
    EXPECT_EQ(outcome.number, vbscript::kTimeoutError) << automation::ToUtf8(code);
    EXPECT_EQ(work->finished, 0);
    // Without a time limit the call runs to its end.
    control.SetTimeout(ScriptControl::kNoTimeout);
    EXPECT_EQ(RunCode(control, u"Work.Long").number, 0);
    EXPECT_EQ(work->finished, 1);
    work->finished = 0;
  }
  EXPECT_EQ(checksBefore, 0);
  EXPECT_EQ(automation::SetInterruptionCheck(nullptr), &CountingCheck);
  automation::CheckInterruption();
}

class ScriptCycles : public ::testing::Test {
 protected:
  static constexpr const char16_t* kCycles =
      u"Class Node : Public Other, Host : End Class\r\n"
      u"Set d = CreateObject(\"Scripting.Dictionary\") : d.Add \"me\", d : d.Add \"host\", Test\r\n"
      u"Set a = New Node : Set b = New Node : Set a.Other = b : Set b.Other = a : Set a.Host = Test\r\n"
      u"Set c = New Node : c.Other = Array(1, Array(c, Test))\r\n"
      u"Set k = CreateObject(\"Scripting.Dictionary\") : k.Add k, Test\r\n";

  Ref<TestHost> host = automation::MakeRef<TestHost>();
};

TEST_F(ScriptCycles, EngineEndFreesThem) {
  {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.AddObject(u"Test", Ref<automation::Object>(host));
    control.AddCode(kCycles);
    EXPECT_GT(host->RefCount(), 5u);
  }
  EXPECT_EQ(host->RefCount(), 1u);
}

TEST_F(ScriptCycles, ResetFreesThem) {
  ScriptControl control;
  control.SetLanguage(u"VBScript");
  control.AddObject(u"Test", Ref<automation::Object>(host));
  control.AddCode(kCycles);
  control.Reset();
  EXPECT_EQ(host->RefCount(), 1u);
  control.AddObject(u"Test", Ref<automation::Object>(host));
  control.AddCode(u"Test.Log \"runs again\"");
  EXPECT_EQ(host->log, std::vector<Text>{u"runs again"});
}

TEST_F(ScriptCycles, WhatAHostHoldsStaysWhole) {
  Variant kept;
  {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.AddObject(u"Test", Ref<automation::Object>(host));
    control.AddCode(kCycles);
    control.AddCode(u"Set e = CreateObject(\"Scripting.Dictionary\") : e.Add \"back\", d : d.Add \"e\", e");
    kept = control.Eval(u"d");
  }
  automation::Object& d = *kept.RawObject();
  EXPECT_EQ(automation::GetProperty(d, u"Count").ToLong(), 3);
  Variant key(Text(u"e"));
  Variant* args[] = {&key};
  Variant e = automation::CallByName(d, u"Item", automation::kInvokePropertyGet, args);
  EXPECT_EQ(automation::GetProperty(*e.RawObject(), u"Count").ToLong(), 1);
  EXPECT_EQ(host->RefCount(), 2u);  // ours, and the held dictionary's
  // With the engine gone its cycles are the holder's to break.
  automation::CallMethod(*e.RawObject(), u"RemoveAll");
  automation::CallMethod(d, u"RemoveAll");
  kept = Variant();
  EXPECT_EQ(host->RefCount(), 1u);
}

// A control a script creates can hold itself through its names, directly or through what its
// own scripts made; each holds the host as well, so the host's count shows what stays.
const Text kControlCycles[] = {
    u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
    u"e.AddObject \"Engine\", e : e.AddObject \"Test\", Test",
    // With its members as names, and stored in a variable of its own.
    u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
    u"e.AddObject \"Engine\", e, True : e.AddObject \"Test\", Test : e.ExecuteStatement \"Set g = Engine : Set t = Test\"",
    // Two controls that hold each other.
    u"Set a = CreateObject(\"MSScriptControl.ScriptControl\") : a.Language = \"VBScript\"\r\n"
    u"Set b = CreateObject(\"MSScriptControl.ScriptControl\") : b.Language = \"VBScript\"\r\n"
    u"a.AddObject \"B\", b : b.AddObject \"A\", a : a.AddObject \"Test\", Test",
    // A Dictionary and a class instance of the control's own engine that hold the control.
    u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
    u"e.AddCode \"Class Box : Public Item : End Class : Set b = New Box : Set d = CreateObject(\"\"Scripting.Dictionary\"\")\"\r\n"
    u"e.Eval(\"d\").Add \"engine\", e : e.Eval(\"d\").Add \"test\", Test : Set box = e.Eval(\"b\") : Set box.Item = e",
    // A control made inside a control that holds the outer one.
    u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
    u"e.AddObject \"Up\", e : e.AddObject \"Test\", Test\r\n"
    u"e.AddCode \"Set f = CreateObject(\"\"MSScriptControl.ScriptControl\"\") : f.Language = \"\"VBScript\"\"\" & vbCrLf & "
    u"\"f.AddObject \"\"Up\"\", Up : f.AddObject \"\"Test\"\", Test : f.ExecuteStatement \"\"Set d = CreateObject(\"\"\"\"Scripting.Dictionary\"\"\"\") : d.Add 1, d\"\"\"",
};

TEST_F(ScriptCycles, ControlsHoldingThemselvesGoWithTheEngine) {
  for (const Text& script : kControlCycles) {
    SCOPED_TRACE(automation::ToUtf8(script));
    {
      ScriptControl control;
      control.SetLanguage(u"VBScript");
      control.AddObject(u"Test", Ref<automation::Object>(host));
      control.AddCode(script);
      EXPECT_GT(host->RefCount(), 2u);
    }
    EXPECT_EQ(host->RefCount(), 1u);
  }
}

TEST_F(ScriptCycles, ControlsHoldingThemselvesGoAtReset) {
  for (const Text& script : kControlCycles) {
    SCOPED_TRACE(automation::ToUtf8(script));
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.AddObject(u"Test", Ref<automation::Object>(host));
    control.AddCode(script);
    control.Reset();
    EXPECT_EQ(host->RefCount(), 1u);
    control.AddObject(u"Test", Ref<automation::Object>(host));
    control.AddCode(script);
  }
}

// A control that a host still holds keeps its names, itself among them, and works on.
TEST_F(ScriptCycles, AControlAHostHoldsStaysWhole) {
  Variant kept;
  {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.AddObject(u"Test", Ref<automation::Object>(host));
    control.AddCode(kControlCycles[1]);
    kept = control.Eval(u"e");
  }
  auto& inner = static_cast<ScriptControl&>(*kept.RawObject());
  inner.ExecuteStatement(u"Test.Log TypeName(g) & \" \" & Engine.Eval(\"1 + 1\")");
  EXPECT_EQ(host->log, std::vector<Text>{u"ScriptControl 2"});
  // With the engine that made it gone, its cycle is the holder's to break.
  inner.Reset();
  kept = Variant();
  EXPECT_EQ(host->RefCount(), 1u);
}

// What goes with a control's cycle gets no Class_Terminate: no script runs while cycles break.
TEST_F(ScriptCycles, ControlCyclesRunNoScriptWhenTheyGo) {
  {
    ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.AddObject(u"Test", Ref<automation::Object>(host));
    control.AddCode(
        u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
        u"e.AddObject \"Engine\", e : e.AddObject \"Test\", Test\r\n"
        u"e.AddCode \"Class Node : Sub Class_Terminate() : Test.Log \"\"ended\"\" : End Sub : End Class : Set n = New Node\"");
  }
  EXPECT_TRUE(host->log.empty());
  EXPECT_EQ(host->RefCount(), 1u);
}

// The engine that made a control may end while that control runs: the running one is left whole.
TEST_F(ScriptCycles, AnEngineEndingWhileItsControlRunsLeavesThatControlWhole) {
  auto outer = automation::MakeRef<ScriptControl>();
  outer->SetLanguage(u"VBScript");
  outer->AddObject(u"Test", Ref<automation::Object>(host));
  outer->AddCode(
      u"Set e = CreateObject(\"MSScriptControl.ScriptControl\") : e.Language = \"VBScript\"\r\n"
      u"e.AddObject \"Engine\", e : e.AddObject \"Test\", Test\r\n"
      u"e.ExecuteStatement \"Set d = CreateObject(\"\"Scripting.Dictionary\"\")\"");
  Variant kept = outer->Eval(u"e");
  auto& inner = static_cast<ScriptControl&>(*kept.RawObject());
  automation::Object& d = *inner.Eval(u"d").RawObject();
  Variant args[] = {Variant(u"outer"), Variant(Ref<automation::Object>(outer))};
  automation::CallMethod(d, u"Add", args);
  args[1] = Variant();
  outer = nullptr;  // the Dictionary holds the outer control's last reference
  inner.ExecuteStatement(u"d.RemoveAll : Test.Log TypeName(Engine) & \" \" & Engine.Eval(\"1 + 1\")");
  EXPECT_EQ(host->log, std::vector<Text>{u"ScriptControl 2"});
  inner.Reset();
  kept = Variant();
  EXPECT_EQ(host->RefCount(), 1u);
}

}  // namespace
