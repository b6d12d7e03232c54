#pragma once
// The first step of a conversion: copies the source into a builder, rewriting what a markup reader
// would misread or collapse. Tabs become `tabReplacement`; "&", "<", ">" and codes 128 to 32767
// become "&#N;"; a space becomes code 160 when it follows a space or an LF or starts the text, so
// a browser keeps every column. Unchanged runs are copied whole.
#include "CharacterScanAvx2.h"
#include "automation/Text.h"

namespace vindral {

class StringBuilder;
class UnitBuffer;

void EscapeText(automation::TextView text, automation::TextView tabReplacement, StringBuilder& out);

// Where an escaped piece of a longer text goes when it is not a builder.
struct TextAppender {
  automation::Text& text;
  void Append(automation::TextView piece) { text.append(piece); }
};

// Escapes `part`, a piece of a longer source: `previous` is the source code in front of it (0 when
// `partStartsText`). Implemented for StringBuilder and TextAppender.
template <class Out>
void EscapePart(automation::TextView part, automation::TextView tabReplacement, char16_t previous,
                bool partStartsText, Out& out);

// Escapes `source` from `start` (a line start) up to its next CR LF, or its end, into the start of
// `out`. Returns the position of that CR (source.size() when there is none) and sets
// `escapedLength`, and `holdsCr` to whether the line holds a CR. For a `tabReplacement` free of
// CR and LF.
size_t EscapeLine(automation::TextView source, size_t start, automation::TextView tabReplacement, UnitBuffer& out,
                  size_t& escapedLength, bool& holdsCr, scan::Vectors vectors);

// The plain escaping, for markup that takes characters as they are (BBCode): tabs and spaces as
// above, every other character unchanged.
void EscapeTextPlain(automation::TextView text, automation::TextView tabReplacement, StringBuilder& out);
// EscapeLine with the plain escaping.
size_t EscapeLinePlain(automation::TextView source, size_t start, automation::TextView tabReplacement,
                       UnitBuffer& out, size_t& escapedLength, bool& holdsCr);

}  // namespace vindral
