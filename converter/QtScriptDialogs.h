#pragma once
// MsgBox and InputBox of the conversion scripts as the desktop's modal dialogs.
#include "vindral/Library.h"

class QtScriptDialogs : public vindral::ScriptUserInterface {
 public:
  int MsgBox(const automation::Text& prompt, int32_t buttons, const automation::Text& title) override;
  std::optional<automation::Text> InputBox(const automation::Text& prompt, const automation::Text& title,
                                           const automation::Text& defaultText) override;
};
