// What no script may do to its host: run past the time limit, take the stack or the memory, or
// leave cycles of its objects behind when its engine goes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "TestHost.h"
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

}  // namespace
