#pragma once
// Source text as its author meant it, for both front ends. Files written here often carry a UTF-8
// byte-order mark or end lines with LF alone, while the colorizer ends a line only at CR LF.
#include <string_view>

#include "automation/Text.h"

namespace vindral {

// Bytes of a source file as text: after a UTF-8 byte-order mark as UTF-8 (the mark dropped),
// otherwise in `codePage`, any name ICU knows (empty: the ANSI code page; 5 for an unknown name).
// Line ends are then made CR LF.
automation::Text InputTextFromBytes(std::string_view bytes, std::string_view codePage = {});

// Typed or pasted text: every LF not preceded by CR becomes CR LF; nothing else changes.
automation::Text WithCrLfLineEnds(automation::TextView text);

// InputTextFromBytes of the file `path` ("\" read as "/"); file errors name the path (53 for a
// missing file: nothing is created).
automation::Text ReadInputFile(automation::TextView path, std::string_view codePage = {});

}  // namespace vindral
