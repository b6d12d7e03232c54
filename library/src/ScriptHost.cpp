// The script host: every script runs in an engine of its own that sees this object as "Convert".
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "Clipboard.h"
#include "FileHelpers.h"
#include "ScriptHost.h"
#include "vbscript/ScriptControl.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"
#include "vindral/ScriptFolders.h"

namespace vindral {

using automation::Ref;
using automation::Text;
using automation::TextView;

namespace {

// Runs `code` and, on failure, names `file` as the script the error came from.
template <class Run>
void WithScriptFile(const Text& file, Run run) {
  try {
    run();
  } catch (automation::Error& e) {
    // Named as the system spells paths, since that is where a user goes to fix it.
    if (e.File().empty()) e.SetFile(automation::FromUtf8(files::NativePath(file)));
    throw;
  }
}

}  // namespace

Text LibraryFolder() {
  Dl_info info{};
  link_map* module = nullptr;
  if (!dladdr1(reinterpret_cast<void*>(&LibraryFolder), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) ||
      !info.dli_fname)
    automation::Raise(automation::errors::FileNotFound, u"The library's own file cannot be found");
  std::string path = info.dli_fname;
  char resolved[PATH_MAX];
  // Linked into a program, the library is the program's own file, which the loader knows only by
  // the name it was started with, maybe a bare one found on the path.
  const bool inProgram = module && module->l_name[0] == '\0';
  if (inProgram) {
    const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (length > 0) path.assign(resolved, static_cast<size_t>(length));
  }
  if (realpath(path.c_str(), resolved)) path = resolved;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return files::ValidPath(automation::FromUtf8(folder));
}

Ref<Convert> CreateConvert() { return CreateConvertIn(LibraryFolder()); }

Ref<Convert> CreateConvertIn(const Text& folder) {
  Ref<Convert> convert(new Convert);
  const Text path = folder + u"Resources\\Keywords.vbs";
  const Text code = files::ReadFile(path);
  WithScriptFile(path, [&] { convert->RunScript(code); });
  convert->SetTabReplacement(Text(4, u'\u00A0'));
  return convert;
}

void Convert::RunScript(TextView code) {
  vbscript::ScriptControl engine;
  engine.SetLanguage(u"VBScript");
  engine.AddObject(u"Convert", Ref<automation::Object>(this));
  SetCodeBegin(Ref<StringBuilder>(new StringBuilder));
  engine.AddCode(code);
}

void Convert::InitializeCode(TextView fileName) {
  const Text path = ConversionScriptPath(fileName);
  const Text code = files::ReadFile(path);
  // The opt-in members start off for every conversion script, so a script that does not know
  // them converts as before, whichever script ran earlier.
  accurate_ = lineNumbers_ = plainEscaping_ = false;
  codeString_.clear();
  codeLineNumber_.clear();
  WithScriptFile(path, [&] { RunScript(code); });
}

Ref<automation::Object> Convert::VBClipboard() {
  return Ref<automation::Object>(new Clipboard(CurrentClipboardBackend()));
}

}  // namespace vindral
