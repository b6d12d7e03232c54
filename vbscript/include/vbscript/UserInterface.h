#pragma once
// What the MsgBox and InputBox functions of scripts talk to. A desktop host installs real dialogs;
// without one, MsgBox writes its title and prompt to standard error and returns vbOK, and InputBox
// returns its default text.
//
// The functions are called on the thread that runs the script; an implementation that shows
// dialogs on another thread must hand the call over itself.
#include <cstdint>
#include <memory>
#include <optional>

#include "automation/Text.h"

namespace vbscript {

class ScriptUserInterface {
 public:
  virtual ~ScriptUserInterface() = default;

  // `buttons` is the sum of the vbOKOnly.., vbCritical.., vbDefaultButton.. and modality constants
  // the script passed; `title` is empty when the script gave none. Returns the button pressed:
  // vbOK 1, vbCancel 2, vbAbort 3, vbRetry 4, vbIgnore 5, vbYes 6, vbNo 7.
  virtual int MsgBox(const automation::Text& prompt, int32_t buttons, const automation::Text& title) = 0;

  // The text entered, or nullopt when the user cancelled (the script then gets "").
  virtual std::optional<automation::Text> InputBox(const automation::Text& prompt, const automation::Text& title,
                                                   const automation::Text& defaultText) = 0;
};

// Installs `userInterface` for every script engine of the process, from any thread; null restores
// the standard-error default. A call already running keeps the interface it started with.
void SetScriptUserInterface(std::shared_ptr<ScriptUserInterface> userInterface);

}  // namespace vbscript
