#pragma once
// frmResult: a resizable window whose text box always fills it, showing one conversion's output.
#include <QWidget>

class QPlainTextEdit;

class ResultWindow : public QWidget {
  Q_OBJECT

 public:
  ResultWindow();

  // Replaces the whole text.
  void SetResult(const QString& text);
  // The text as it was set, or as the user has edited it since (lines ending in CR LF).
  QString Result() const;
  // Puts the whole text on the clipboard.
  void CopyAll() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowContextMenu(const QPoint& position);

  QPlainTextEdit* txtResult_;
  // The text box turns CR LF into line breaks and no-break spaces into spaces when asked for its
  // text, so the exact document is kept for copying.
  QString result_;
};
