#pragma once
// The first step of a conversion: copies the source into a builder, rewriting what a markup reader
// would misread or collapse. Tabs become `tabReplacement`; "&", "<", ">" and codes 128 to 32767
// become "&#N;"; a space becomes code 160 when it follows a space or an LF or starts the text, so
// a browser keeps every column. Unchanged runs are copied whole.
#include "automation/Text.h"

namespace vindral {

class StringBuilder;

void EscapeText(automation::TextView text, automation::TextView tabReplacement, StringBuilder& out);

}  // namespace vindral
