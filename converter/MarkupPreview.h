#pragma once
// What a reader of the converted document sees, for the result window's preview and the rich
// copy: the kind of markup a result is in, BBCode turned into HTML, HTML made safe to hand on.
#include <QString>

enum class MarkupKind { Html, BBCode };

// HTML when the document starts with a tag, or holds one and no forum tag. The engine writes "<"
// in code as a character reference unless a script asks for plain escaping, as BBCode does; so
// a raw "<" alone does not make HTML when forum tags are there.
MarkupKind KindOf(const QString& document);

// The HTML that shows `document` as a forum would: [b], [i], [u], [s], [color=...], [font=...],
// [size=...] and [hr] become elements, line ends become <br>; everything else is escaped, so
// nothing in the text becomes markup. Character references pass through, as forums show them.
// A tag with a value that is no colour, font name or size, or a closing tag without its
// opening one, stays text.
QString BbCodeToHtml(const QString& document);

// `html` with every character outside ASCII written as a character reference, so that a reader
// that takes the bytes in another encoding than UTF-8 (a declared windows-1252, say) reads the same.
QString AsciiHtml(const QString& html);
