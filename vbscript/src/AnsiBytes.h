#pragma once
// Text as bytes of the ANSI code page, the way the byte-string built-ins see it: one byte per
// character, and "?" for a character the code page lacks (a surrogate pair is one character).
#include <string>

#include "automation/Text.h"

namespace vbscript::builtins {

std::string AnsiBytes(automation::TextView text);

}  // namespace vbscript::builtins
