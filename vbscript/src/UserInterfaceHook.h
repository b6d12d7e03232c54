#pragma once
// The engine's side of the script user interface hook.
#include <memory>

#include "vbscript/UserInterface.h"

namespace vbscript {

// The installed interface, or the standard-error default; never null.
std::shared_ptr<ScriptUserInterface> CurrentScriptUserInterface();

}  // namespace vbscript
