#pragma once
// A one-line text box whose selection stays, and stays visible, when the focus moves on; a plain
// QLineEdit drops its selection on losing the focus.
#include <QFocusEvent>
#include <QLineEdit>

class SelectionKeepingLineEdit : public QLineEdit {
 public:
  explicit SelectionKeepingLineEdit(const QString& text, QWidget* parent = nullptr) : QLineEdit(text, parent) {
    // An unfocused box or an inactive window paints its selection as the focused box does.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
      colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
  }

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    const int start = selectionStart();
    const int length = selectionLength();
    QLineEdit::focusOutEvent(event);
    if (start >= 0 && length > 0 && !hasSelectedText()) setSelection(start, length);
  }
};
