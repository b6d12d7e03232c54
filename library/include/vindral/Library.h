#pragma once
// Entry points of the library for its host programs.
#include <cstddef>
#include <memory>

#include "automation/Ref.h"
#include "automation/Text.h"
#include "vbscript/UserInterface.h"

namespace vindral {

class Convert;

// The folder that holds the library file, ending in "\" (as ValidPath makes it).
automation::Text LibraryFolder();

// Creates a conversion object as the program does: runs "Resources\Keywords.vbs" from the
// library folder, then sets TabReplacement to four no-break spaces. Errors reach the caller.
automation::Ref<Convert> CreateConvert();

// The most threads one large conversion uses: 0 (the default) for one per core, 1 to keep every
// conversion on its calling thread. Read at the start of each conversion, from any thread.
void SetConversionThreads(size_t threads);

// What VBClipboard talks to; the desktop program installs the desktop clipboard.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  virtual void Clear() = 0;
  virtual automation::Text GetText() = 0;
  virtual void SetText(const automation::Text& text) = 0;
  virtual bool HasText() = 0;
};
// Installs `backend` for every later VBClipboard (null restores the in-process clipboard).
void SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend);

// What MsgBox and InputBox of the conversion scripts show; the desktop program installs dialogs.
using ScriptUserInterface = vbscript::ScriptUserInterface;
// Installs `userInterface` for every later MsgBox and InputBox of any script, from any thread
// (null restores the default: MsgBox writes to standard error and answers vbOK, InputBox takes
// its default text).
void SetScriptUserInterface(std::shared_ptr<ScriptUserInterface> userInterface);

}  // namespace vindral
