// The programs link only this library, so the engine's user interface hook is reached through it.
#include "vindral/Library.h"

namespace vindral {

void SetScriptUserInterface(std::shared_ptr<ScriptUserInterface> userInterface) {
  vbscript::SetScriptUserInterface(std::move(userInterface));
}

}  // namespace vindral
