#pragma once
// Objects a script can create by name: CreateObject("Scripting.Dictionary"), New RegExp, ...
#include "automation/Object.h"

namespace vbscript {

// The new object for a programmatic identifier (case-insensitive), or null when the name is unknown
// (the caller raises 429).
automation::Ref<automation::Object> CreateObjectByProgId(automation::TextView progId);
// `New Name` for the engine's built-in classes (RegExp); null when there is none of that name.
automation::Ref<automation::Object> CreateBuiltinClass(automation::TextView className);

}  // namespace vbscript
