#pragma once
// The system's ANSI code page. Windows-1252 stands for it: decoding maps every byte to one
// character; encoding writes a character the code page lacks as "&#N;" of its code point.
#include <string>
#include <string_view>

#include "automation/Text.h"

namespace automation {

Text DecodeAnsi(std::string_view bytes);
std::string EncodeAnsi(TextView text);
// The code page's byte for `unit`, or -1 when it has none.
int AnsiByte(char16_t unit);

// Another code page by any name ICU knows ("windows-1251", "UTF-8", ...); error 5 for an unknown name.
Text DecodeWith(std::string_view bytes, std::string_view codePageName);
// Whether `codePageName` is a name of the ANSI code page ("windows-1252", "cp1252", ...), which
// DecodeWith decodes as DecodeAnsi does; error 5 for an unknown name.
bool NamesAnsiCodePage(std::string_view codePageName);

}  // namespace automation
