#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "automation/Error.h"
#include "values_test_support.h"
#include "vbscript/ScriptControl.h"
#include "vbscript/UserInterface.h"

namespace {

using namespace values_test;
using automation::Text;

class UserInterfaceBuiltins : public ::testing::Test {
 protected:
  void TearDown() override { vbscript::SetScriptUserInterface(nullptr); }
};

// Records what reached it and answers as told.
class FakeUserInterface : public vbscript::ScriptUserInterface {
 public:
  int MsgBox(const Text& prompt, int32_t buttons, const Text& title) override {
    calls.push_back({prompt, title, Text(), buttons});
    return button;
  }
  std::optional<Text> InputBox(const Text& prompt, const Text& title, const Text& defaultText) override {
    calls.push_back({prompt, title, defaultText, 0});
    return entered;
  }

  struct Received {
    Text prompt, title, defaultText;
    int32_t buttons;
  };
  std::vector<Received> calls;
  int button = 7;  // vbNo
  std::optional<Text> entered;
};

TEST_F(UserInterfaceBuiltins, WithoutAnInterfaceMsgBoxWritesToStandardErrorAndInputBoxTakesTheDefault) {
  ::testing::internal::CaptureStderr();
  const Variant titled = Call(u"MsgBox", {S(u"Grüße"), I(4), S(u"Title")});
  const Variant plain = Call(u"MsgBox", {I(42)});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title: Grüße\n42\n");
  EXPECT_TRUE(Same(I(1), titled));
  EXPECT_TRUE(Same(I(1), plain));

  EXPECT_TRUE(Same(S(u"Ada"), Call(u"InputBox", {S(u"Name?"), S(u"T"), S(u"Ada")})));
  EXPECT_TRUE(Same(S(u""), Call(u"InputBox", {S(u"Name?")})));
}

TEST_F(UserInterfaceBuiltins, AnInstalledInterfaceGetsTheArgumentsAndGivesTheAnswer) {
  auto fake = std::make_shared<FakeUserInterface>();
  vbscript::SetScriptUserInterface(fake);

  EXPECT_TRUE(Same(I(7), Call(u"MsgBox", {S(u"Save?"), I(36), S(u"Editor"), S(u"help.chm"), I(3)})));
  EXPECT_TRUE(Same(I(7), Call(u"MsgBox", {S(u"Only a prompt")})));
  fake->entered = u"typed";
  EXPECT_TRUE(Same(S(u"typed"), Call(u"InputBox", {S(u"Name?"), S(u"Who"), S(u"Ada"), I(10), I(20)})));
  fake->entered.reset();
  EXPECT_TRUE(Same(S(u""), Call(u"InputBox", {S(u"Name?"), Variant::Missing(), S(u"Ada")})));

  ASSERT_EQ(fake->calls.size(), 4u);
  EXPECT_EQ(fake->calls[0].prompt, u"Save?");
  EXPECT_EQ(fake->calls[0].buttons, 36);
  EXPECT_EQ(fake->calls[0].title, u"Editor");
  EXPECT_EQ(fake->calls[1].buttons, 0);
  EXPECT_EQ(fake->calls[1].title, u"");
  EXPECT_EQ(fake->calls[2].title, u"Who");
  EXPECT_EQ(fake->calls[2].defaultText, u"Ada");
  EXPECT_EQ(fake->calls[3].title, u"");
  EXPECT_EQ(fake->calls[3].defaultText, u"Ada");

  vbscript::SetScriptUserInterface(nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Same(I(1), Call(u"MsgBox", {S(u"back to default")})));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "back to default\n");
  EXPECT_EQ(fake->calls.size(), 4u);
}

TEST_F(UserInterfaceBuiltins, BadArgumentsRaiseBeforeAnyDialog) {
  auto fake = std::make_shared<FakeUserInterface>();
  vbscript::SetScriptUserInterface(fake);
  const struct {
    const char16_t* function;
    std::vector<Variant> args;
    int32_t error;
  } cases[] = {
      {u"MsgBox", {Null()}, 94},
      {u"MsgBox", {S(u"x"), S(u"many")}, 13},
      {u"MsgBox", {S(u"x"), I(0), Null()}, 94},
      {u"MsgBox", {S(u"x"), I(0), S(u"t"), S(u"help.chm")}, 449},
      {u"MsgBox", {S(u"x"), I(0), S(u"t"), Variant::Missing(), I(1)}, 449},
      {u"InputBox", {S(u"x"), Null()}, 94},
      {u"InputBox", {S(u"x"), S(u"t"), S(u"d"), S(u"left")}, 13},
      {u"InputBox", {S(u"x"), S(u"t"), S(u"d"), I(0), I(0), S(u"help.chm")}, 449},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.error, CallError(c.function, c.args)) << automation::ToUtf8(c.function) << " error case";
  EXPECT_TRUE(fake->calls.empty());
}

}  // namespace

// A user reading a dialog is no runaway script: the time limit leaves out the time a dialog is up.
TEST_F(UserInterfaceBuiltins, TimeInADialogDoesNotCountAgainstTheTimeLimit) {
  struct SlowReader : FakeUserInterface {
    int MsgBox(const Text& prompt, int32_t buttons, const Text& title) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return FakeUserInterface::MsgBox(prompt, buttons, title);
    }
  };
  vbscript::SetScriptUserInterface(std::make_shared<SlowReader>());
  vbscript::ScriptControl control;
  control.SetLanguage(u"VBScript");
  control.SetTimeout(200);
  EXPECT_NO_THROW(control.AddCode(u"x = MsgBox(\"one\")\r\ny = MsgBox(\"two\")\r\nFor i = 1 To 1000: Next"));

  // The limit still holds for the script itself.
  try {
    control.AddCode(u"Do: Loop");
    FAIL() << "an endless loop ran to its end";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), vbscript::kTimeoutError);
  }
}
