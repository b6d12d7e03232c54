#pragma once
// Where conversion scripts come from: the shipped "Scripts" folder beside the library, which is
// never written to, and the user's own folder, whose script wins over a shipped one of its name.
//
//   for (const vindral::ScriptEntry& script : vindral::ListConversionScripts(
//            vindral::ShippedScriptsFolder(), vindral::UserScriptsFolder()))
//     std::cout << ToUtf8(script.name) << (script.user ? " (user)" : "") << '\n';
//   convert->InitializeCode(u"HTML.vbs");  // reads ConversionScriptPath(u"HTML.vbs")
//
// A script is named by its bare file name; a name with a folder part raises 52 (CheckScriptName).
// Listing and resolving only read: neither folder is created.
#include <vector>

#include "automation/Text.h"

namespace vindral {

// The library folder followed by "Scripts\".
automation::Text ShippedScriptsFolder();

// $XDG_DATA_HOME/codetint/Scripts, or ~/.local/share/codetint/Scripts when XDG_DATA_HOME is unset,
// empty or relative; ends in "\" as ValidPath makes it. Empty when there is no home folder either.
automation::Text UserScriptsFolder();

struct ScriptEntry {
  automation::Text name;  // bare file name, "HTML.vbs"
  bool user = false;      // from the user's folder
};

// The "*.vbs" files of both folders, sorted as GetFolderList sorts; a name in both is listed once,
// as the user's. A missing folder lists nothing.
std::vector<ScriptEntry> ListConversionScripts(automation::TextView shippedFolder, automation::TextView userFolder);

// Raises 52 unless `name` is a bare file name: not empty, not "." or "..", no "/", "\" or NUL.
void CheckScriptName(automation::TextView name);

// The file InitializeCode reads for `name`: the user's script when that file exists, else the
// shipped one (which need not exist). Checks the name first.
automation::Text ConversionScriptPath(automation::TextView name);

}  // namespace vindral
