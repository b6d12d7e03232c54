#pragma once
// Qt strings and automation texts hold the same UTF-16 code units; these copy them unchanged.
#include <QString>

#include "automation/Text.h"

inline QString ToQString(automation::TextView text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline automation::Text ToText(const QString& text) {
  return automation::Text(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}
