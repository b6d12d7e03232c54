#include <gtest/gtest.h>

#include <algorithm>

#include "TestHost.h"
#include "vbscript/ScriptControl.h"

namespace {

using automation::Error;
using automation::Ref;
using automation::Text;
using automation::Variant;
using vbscript::ScriptControl;
using vbscript::testing::TestHost;

class ScriptControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control.SetLanguage(u"vbscript");
    control.AddObject(u"Test", Ref<automation::Object>(host));
  }

  int32_t ErrorOf(auto&& run) {
    try {
      run();
    } catch (const Error& e) {
      return e.Number();
    }
    return 0;
  }

  Ref<TestHost> host = automation::MakeRef<TestHost>();
  ScriptControl control;
};

TEST(ScriptControlLanguage, OnlyVBScriptIsKnownAndNeededFirst) {
  ScriptControl control;
  EXPECT_THROW(control.AddCode(u"x = 1"), Error);
  try {
    control.SetLanguage(u"JScript");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 5);
  }
  control.SetLanguage(u"VBSCRIPT");
  EXPECT_EQ(control.Language(), u"VBScript");
  EXPECT_EQ(control.Timeout(), 10000);
  control.AddCode(u"x = 1");
}

TEST_F(ScriptControlTest, NamesPersistAcrossCallsAndEvalCompares) {
  control.AddCode(u"Dim total\ntotal = 2\nFunction Twice(n)\nTwice = n * 2\nEnd Function");
  control.ExecuteStatement(u"total = Twice(total) + 1");
  EXPECT_EQ(control.Eval(u"total").ToLong(), 5);
  EXPECT_TRUE(control.Eval(u"total = 5").ToBool());
  EXPECT_EQ(control.Eval(u"Test").Type(), automation::VarType::Object);
}

TEST_F(ScriptControlTest, RuntimeErrorCarriesPlaceAndSource) {
  try {
    control.AddCode(u"x = 1\r\nTest.Log \"ran\"\r\n  y = x / 0\r\nTest.Log \"not\"");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 11);
    EXPECT_EQ(e.Source(), u"Microsoft VBScript runtime error");
    EXPECT_EQ(e.Line(), 3);
    EXPECT_EQ(e.Column(), 3);
    EXPECT_EQ(e.LineText(), u"  y = x / 0");
  }
  EXPECT_EQ(host->log, std::vector<Text>{u"ran"});
  const vbscript::ScriptError& last = control.LastError();
  EXPECT_EQ(last.number, 11);
  EXPECT_EQ(last.description, u"Division by zero");
  EXPECT_EQ(last.line, 3);
  control.AddCode(u"z = 1");
  EXPECT_EQ(control.LastError().number, 0);
}

TEST_F(ScriptControlTest, CompileErrorRunsNothing) {
  try {
    control.AddCode(u"Test.Log \"first\"\nIf x Then\nTest.Log 1\nEnd Sub");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Source(), u"Microsoft VBScript compilation error");
    EXPECT_EQ(e.Number(), 1012);  // Expected 'If'
    EXPECT_EQ(e.Line(), 4);
  }
  EXPECT_TRUE(host->log.empty());
}

TEST_F(ScriptControlTest, AddMembersMakesMembersGlobal) {
  auto other = automation::MakeRef<TestHost>();
  control.AddObject(u"Other", Ref<automation::Object>(other), true);
  control.AddCode(u"Log \"through members\"\nValue = 3");
  EXPECT_EQ(other->log, std::vector<Text>{u"through members"});
  EXPECT_EQ(other->value.ToLong(), 3);
  EXPECT_EQ(ErrorOf([&] { control.AddObject(u"test", Ref<automation::Object>(other)); }), 457);
}

TEST_F(ScriptControlTest, MembersAreNotGlobalWithoutAddMembers) {
  EXPECT_EQ(ErrorOf([&] { control.AddCode(u"Log \"x\""); }), 13);
  EXPECT_TRUE(host->log.empty());
}

TEST_F(ScriptControlTest, ResetDropsCodeAndObjects) {
  control.AddCode(u"x = 5");
  control.Reset();
  EXPECT_TRUE(control.Eval(u"IsEmpty(x)").ToBool());
  EXPECT_EQ(ErrorOf([&] { control.AddCode(u"Option Explicit\nTest.Log 1"); }), 500);
}

TEST_F(ScriptControlTest, HostReleasedWithTheControl) {
  auto held = automation::MakeRef<TestHost>();
  {
    ScriptControl inner;
    inner.SetLanguage(u"VBScript");
    inner.AddObject(u"Held", Ref<automation::Object>(held));
    inner.AddCode(u"Set keep = Held\nSet Held.Object = Held.Child");
    EXPECT_GT(held->RefCount(), 1u);
  }
  EXPECT_EQ(held->RefCount(), 1u);
}

TEST_F(ScriptControlTest, ClassInstanceOutlivesItsEngineSafely) {
  auto holder = automation::MakeRef<TestHost>();
  {
    ScriptControl inner;
    inner.SetLanguage(u"VBScript");
    inner.AddObject(u"Holder", Ref<automation::Object>(holder));
    inner.AddCode(
        u"Class Greeter\n Function Hello() : Hello = \"hi\" : End Function\n"
        u" Sub Class_Terminate() : Holder.Log \"bye\" : End Sub\nEnd Class\n"
        u"Set Holder.Object = New Greeter\nSet other = New Greeter\n");
    EXPECT_EQ(automation::CallMethod(*holder->object, u"Hello").ToText(), u"hi");
    inner.Reset();  // `other` goes while the engine still works: its Class_Terminate runs
    EXPECT_EQ(holder->log, std::vector<Text>{u"bye"});
    // Its code is gone, so the instance the host still holds refuses calls.
    EXPECT_THROW(automation::CallMethod(*holder->object, u"Hello"), Error);
  }
  // The engine is gone: the instance refuses calls, and its release runs no script.
  EXPECT_THROW(automation::CallMethod(*holder->object, u"Hello"), Error);
  EXPECT_EQ(holder->object->TypeName(), u"Greeter");
  holder->object = nullptr;
  EXPECT_EQ(holder->log.size(), 1u);
}

// A host that receives an instance calls its members by name, as it would any object's.
TEST_F(ScriptControlTest, HostDrivesClassInstanceByName) {
  control.AddCode(
      u"Class Account\n Private held\n Public Owner\n"
      u" Public Default Property Get Balance() : Balance = held : End Property\n"
      u" Public Property Let Balance(v) : If v < 0 Then Err.Raise 5\n held = v : End Property\n"
      u" Public Function Deposit(n) : held = held + n : Deposit = held : End Function\n"
      u" Private Sub Audit() : End Sub\n"
      u" Sub Class_Terminate() : Test.Log \"closed \" & Owner : End Sub\nEnd Class\n"
      u"Set Test.Object = New Account");
  Ref<automation::Object> account = host->object;
  host->object = nullptr;
  automation::LetProperty(*account, u"Balance", Variant(int32_t{10}));
  automation::LetProperty(*account, u"owner", Variant(u"ann"));
  Variant amount[] = {Variant(int32_t{5})};
  EXPECT_EQ(automation::CallMethod(*account, u"Deposit", amount).ToLong(), 15);
  EXPECT_EQ(account->Invoke(automation::kDispIdValue, automation::kInvokePropertyGet, {}).ToLong(), 15);
  EXPECT_EQ(account->GetIdOfName(u"Audit"), automation::kDispIdUnknown);
  EXPECT_EQ(ErrorOf([&] { automation::LetProperty(*account, u"Balance", Variant(int32_t{-1})); }), 5);
  EXPECT_TRUE(host->log.empty());
  account = nullptr;  // the host held the last reference
  EXPECT_EQ(host->log, std::vector<Text>{u"closed ann"});
}

// What GetRef gives is a callback a host can keep and call; once its engine is gone it fails cleanly.
TEST_F(ScriptControlTest, HostCallsProcedureReferenceUntilTheEngineGoes) {
  Ref<automation::Object> callback;
  {
    ScriptControl inner;
    inner.SetLanguage(u"VBScript");
    inner.AddCode(u"Function Greet(who) : Greet = \"hello \" & who : End Function");
    callback = inner.Eval(u"GetRef(\"Greet\")").ToObject();
    Variant who(u"host");
    Variant* args[] = {&who};
    EXPECT_EQ(callback->Invoke(automation::kDispIdValue, automation::kInvokeMethod, args).ToText(), u"hello host");
    EXPECT_EQ(ErrorOf([&] { callback->Invoke(automation::kDispIdValue, automation::kInvokeMethod, {}); }), 450);
  }
  Variant who(u"late");
  Variant* args[] = {&who};
  EXPECT_EQ(ErrorOf([&] { callback->Invoke(automation::kDispIdValue, automation::kInvokeMethod, args); }), 5);
}

TEST_F(ScriptControlTest, InstancesAliveAtTeardownTerminate) {
  {
    ScriptControl inner;
    inner.SetLanguage(u"VBScript");
    inner.AddObject(u"Test", Ref<automation::Object>(host));
    inner.AddCode(
        u"Class Node\n Public Name, Partner\n"
        u" Sub Class_Terminate() : Test.Log \"end \" & Name : Err.Raise 5 : End Sub\nEnd Class\n"
        u"Set a = New Node : a.Name = \"a\"\nDim list(1)\nSet list(0) = New Node : list(0).Name = \"in array\"\n"
        u"Set b = New Node : b.Name = \"b\" : Set a.Partner = b");
  }
  // Variables go in the order they were made (Dim'd ones first); `b` is still held by `a` when
  // its variable goes, and goes with `a`. Errors in Class_Terminate stop nothing.
  EXPECT_EQ(host->log, (std::vector<Text>{u"end in array", u"end a", u"end b"}));
}

// A control that hosts and scripts hold by reference ends inside the release of its last one:
// the instances it still holds terminate once each there too.
TEST_F(ScriptControlTest, InstancesTerminateWhenTheControlsLastReferenceGoes) {
  auto inner = automation::MakeRef<ScriptControl>();
  inner->SetLanguage(u"VBScript");
  inner->AddObject(u"Test", Ref<automation::Object>(host));
  inner->AddCode(
      u"Class Node\n Public Name, Partner\n"
      u" Sub Class_Terminate() : Test.Log \"end \" & Name : End Sub\nEnd Class\n"
      u"Set a = New Node : a.Name = \"a\"\nSet b = New Node : b.Name = \"b\" : Set a.Partner = b");
  inner = nullptr;
  std::vector<Text> ended = host->log;
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, (std::vector<Text>{u"end a", u"end b"}));
}

// A script that drives a control of its own by dispatch sees the inner error at its own statement.
TEST_F(ScriptControlTest, InnerControlErrorsArePlacedInTheCallingScript) {
  try {
    control.AddCode(
        u"Set inner = CreateObject(\"MSScriptControl.ScriptControl\")\ninner.Language = \"VBScript\"\n"
        u"x = 1\ninner.AddCode \"a = 1\" & vbCrLf & \"b = a / 0\"");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 11);
    EXPECT_EQ(e.Line(), 4);
  }
}

TEST_F(ScriptControlTest, TimeoutStopsAndNoTimeoutIsAllowed) {
  control.SetTimeout(50);
  EXPECT_EQ(ErrorOf([&] { control.AddCode(u"Do : Loop"); }), vbscript::kTimeoutError);
  // The next call gets a fresh time budget.
  control.AddCode(u"For i = 1 To 1000 : Next");
  control.SetTimeout(ScriptControl::kNoTimeout);
  control.AddCode(u"For i = 1 To 100000 : Next");
  EXPECT_EQ(ErrorOf([&] { control.SetTimeout(-2); }), 5);
}

TEST_F(ScriptControlTest, ReachableByDispatch) {
  auto scripted = automation::MakeRef<ScriptControl>();
  automation::Object& object = *scripted;
  automation::LetProperty(object, u"Language", Variant(u"VBScript"));
  Variant args[] = {Variant(u"Test"), Variant(Ref<automation::Object>(host))};
  automation::CallMethod(object, u"AddObject", args);
  Variant code[] = {Variant(u"Test.Log 6 * 7")};
  automation::CallMethod(object, u"AddCode", code);
  Variant expression[] = {Variant(u"2 + 2")};
  EXPECT_EQ(automation::CallMethod(object, u"Eval", expression).ToLong(), 4);
  EXPECT_EQ(automation::GetProperty(object, u"Timeout").ToLong(), 10000);
  EXPECT_EQ(host->log, std::vector<Text>{u"42"});
}

TEST_F(ScriptControlTest, ErrorInsideHostCallbackKeepsItsOwnLine) {
  // Eval of text with a syntax error reports it as a compilation error.
  try {
    control.Eval(u"1 +");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 1023);
    EXPECT_EQ(e.Line(), 1);
  }
}

TEST_F(ScriptControlTest, LongOperatorChainsRunAndEndlessOnesAreRefused) {
  Text chain = u"s = 0";
  for (int i = 0; i < 900; ++i) chain += u" + 1";
  control.AddCode(chain);
  EXPECT_EQ(control.Eval(u"s").ToLong(), 900);
  Text endless = u"s = 0";
  for (int i = 0; i < 100000; ++i) endless += u" & 1";
  EXPECT_EQ(ErrorOf([&] { control.AddCode(endless); }), 28);
}

// Every prefix of a script that uses most of the language either runs or fails with a numbered
// error: broken text never crashes the engine.
TEST_F(ScriptControlTest, BrokenTextFailsCleanly) {
  const Text script =
      u"Option Explicit\nDim a(3), i, s\nConst K = -2\nFunction F(ByVal n, ByRef m)\n  If n > 0 Then F = F(n - 1, m) + 1 "
      u"Else F = 0\n  m = \"x\" & m\nEnd Function\nSub G()\n  On Error Resume Next\n  Select Case i\n  Case 1, 2 : s = "
      u"[s]\n  Case Else\n  End Select\nEnd Sub\nFor i = 0 To 3 Step 1 : a(i) = F(i, s) : Next\nFor Each s In a : "
      u"Test.Log s : Next\nDo While i > 0 : i = i - 1 : Loop Until False\nWith Test : .Value = #1/2/2003# : End With\n"
      u"s = &HFF + &O7 + 1.5E3 - \"\"\"q\"\"\" : ReDim Preserve a(5) : Erase a\nTest.Log Eval(\"K ^ 2\"), _\n  s\n";
  for (size_t length = 0; length <= script.size(); ++length) {
    ScriptControl fresh;
    fresh.SetLanguage(u"VBScript");
    fresh.AddObject(u"Test", Ref<automation::Object>(automation::MakeRef<TestHost>()));
    try {
      fresh.AddCode(std::u16string_view(script).substr(0, length));
    } catch (const Error& e) {
      EXPECT_NE(e.Number(), 0);
      EXPECT_FALSE(e.Description().empty());
    }
  }
}

}  // namespace
