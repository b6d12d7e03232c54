// MsgBox and InputBox, shown by whatever user interface the host installed.
#include "FunctionsSupport.h"
#include "UserInterfaceHook.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
namespace errors = automation::errors;

// A text argument, "" when left out; Null is 94.
Text TextArgument(Arguments args, size_t i) {
  if (!Given(args, i)) return Text();
  Variant holder;
  const Variant& v = ValueOf(args, i, holder);
  if (v.IsNull()) Raise(errors::InvalidUseOfNull);
  Text storage;
  return Text(TextOf(v, storage));
}

// A help file names its topic: the two come together or not at all. Dialogs here have no help, so
// they are only checked.
void CheckHelpArguments(Arguments args, size_t helpFile) {
  if (Given(args, helpFile) != Given(args, helpFile + 1)) Raise(errors::ArgumentNotOptional);
  if (!Given(args, helpFile)) return;
  TextArgument(args, helpFile);
  LongOf(args, helpFile + 1);
}

// MsgBox(prompt[, buttons[, title[, helpfile, context]]]) gives the button pressed.
Variant MsgBox(Context&, Arguments args) {
  const Text prompt = TextArgument(args, 0);
  const int32_t buttons = OptionalLong(args, 1, 0);
  const Text title = TextArgument(args, 2);
  CheckHelpArguments(args, 3);
  const std::shared_ptr<ScriptUserInterface> ui = CurrentScriptUserInterface();
  int pressed;
  {
    WaitingOnUser waiting;
    pressed = ui->MsgBox(prompt, buttons, title);
  }
  if (pressed < INT16_MIN || pressed > INT16_MAX) Raise(errors::Overflow);
  return Variant(static_cast<int16_t>(pressed));
}

// InputBox(prompt[, title[, default[, xpos, ypos[, helpfile, context]]]]) gives the text entered,
// "" for Cancel. The dialog places itself, so the position is only checked.
Variant InputBox(Context&, Arguments args) {
  const Text prompt = TextArgument(args, 0);
  const Text title = TextArgument(args, 1);
  const Text defaultText = TextArgument(args, 2);
  OptionalLong(args, 3, 0);
  OptionalLong(args, 4, 0);
  CheckHelpArguments(args, 5);
  const std::shared_ptr<ScriptUserInterface> ui = CurrentScriptUserInterface();
  std::optional<Text> entered;
  {
    WaitingOnUser waiting;
    entered = ui->InputBox(prompt, title, defaultText);
  }
  return Variant(entered ? std::move(*entered) : Text());
}

const FunctionDef kFunctions[] = {
    {u"MsgBox", 1, 5, MsgBox},
    {u"InputBox", 1, 7, InputBox},
};

}  // namespace

std::span<const FunctionDef> UserInterfaceFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
