#include <gtest/gtest.h>

#include "automation/Ref.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"

namespace {

using automation::Text;

// Answers every dialog of a conversion script and remembers what it was shown.
class AnsweringUserInterface : public vindral::ScriptUserInterface {
 public:
  int MsgBox(const Text& prompt, int32_t buttons, const Text& title) override {
    message = title + u"|" + prompt + u"|" + automation::FromUtf8(std::to_string(buttons));
    return 6;  // vbYes
  }
  std::optional<Text> InputBox(const Text& prompt, const Text&, const Text& defaultText) override {
    question = prompt;
    return u"entered instead of " + defaultText;
  }
  Text message, question;
};

TEST(ScriptUserInterface, ConversionScriptsReachTheInterfaceInstalledThroughTheLibrary) {
  auto userInterface = std::make_shared<AnsweringUserInterface>();
  vindral::SetScriptUserInterface(userInterface);
  auto convert = automation::MakeRef<vindral::Convert>();
  convert->RunScript(
      u"If MsgBox(\"Colour keywords?\", vbYesNo, \"Setup\") = vbYes Then Convert.CodeBlue = \"yes\"\r\n"
      u"Convert.CodeGreen = InputBox(\"Comment colour?\", \"Setup\", \"green\")");
  vindral::SetScriptUserInterface(nullptr);

  EXPECT_EQ(convert->CodeBlue(), u"yes");
  EXPECT_EQ(convert->CodeGreen(), u"entered instead of green");
  EXPECT_EQ(userInterface->message, u"Setup|Colour keywords?|4");
  EXPECT_EQ(userInterface->question, u"Comment colour?");

  ::testing::internal::CaptureStderr();
  convert->RunScript(u"Convert.CodeBlue = CStr(MsgBox(\"plain\"))");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "plain\n");
  EXPECT_EQ(convert->CodeBlue(), u"1");
}

}  // namespace
