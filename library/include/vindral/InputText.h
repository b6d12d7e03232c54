#pragma once
// Source text as its author meant it, for both front ends. Files written here often carry a UTF-8
// byte-order mark or end lines with LF alone, while the colorizer ends a line only at CR LF.
#include <cstdint>
#include <string_view>

#include "automation/Text.h"
#include "vindral/StringBuilder.h"

namespace vindral {

// Bytes of a source file as text. A byte-order mark decides first (UTF-8, UTF-16 little- or
// big-endian; the mark dropped); then a named `codePage` (any name ICU knows; 5 for an unknown
// one); without one, bytes that are valid UTF-8 and hold a multi-byte sequence are UTF-8 and all
// others Windows-1252, VB6's code page. Line ends are then made CR LF.
automation::Text InputTextFromBytes(std::string_view bytes, std::string_view codePage = {});

// Whether `extension` (the text after a path's last ".") is frm, bas, cls, ctl or vb, in any
// letter case: projects copied from Windows often spell them MODULE1.BAS or Form1.Frm.
bool IsSourceExtension(automation::TextView extension);

// Typed or pasted text: every LF not preceded by CR becomes CR LF; nothing else changes.
automation::Text WithCrLfLineEnds(automation::TextView text);

// VB's "Invalid file format".
inline constexpr int32_t kInvalidFileFormat = 321;

// Error 321, naming `name`, when the decoded `text` holds U+0000: no VB source does, so the input
// is a binary file or UTF-16 without a byte-order mark, and its document would be garbage.
void RefuseNulCharacters(automation::TextView text, automation::TextView name);

// InputTextFromBytes of the file `path` ("\" read as "/"), refused as RefuseNulCharacters says;
// file errors name the path (53 for a missing file: nothing is created).
automation::Text ReadInputFile(automation::TextView path, std::string_view codePage = {});

// The same text appended to `builder`, decoded straight into its storage: no copy of the whole
// text on the way. A large input is decoded on several threads (as many as SetConversionThreads
// allows). On an error the builder's text is left as it was.
void AppendInputText(StringBuilder& builder, std::string_view bytes, std::string_view codePage = {});
// AppendInputText of a source to convert that `name` names, refused as RefuseNulCharacters says.
void AppendInputText(StringBuilder& builder, std::string_view bytes, std::string_view codePage,
                     automation::TextView name);
// AppendInputText of the file `path`, refused as ReadInputFile refuses it. A regular file decoded
// on one thread in UTF-8 or Windows-1252 is read a stretch at a time, its bytes never held whole.
void AppendInputFile(StringBuilder& builder, automation::TextView path, std::string_view codePage = {});

}  // namespace vindral
