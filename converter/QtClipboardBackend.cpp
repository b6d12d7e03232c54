#include "QtClipboardBackend.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "QtText.h"

void QtClipboardBackend::Clear() { QGuiApplication::clipboard()->clear(); }

automation::Text QtClipboardBackend::GetText() { return ToText(QGuiApplication::clipboard()->text()); }

void QtClipboardBackend::SetText(const automation::Text& text) {
  QGuiApplication::clipboard()->setText(ToQString(text));
}

bool QtClipboardBackend::HasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}
