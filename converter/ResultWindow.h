#pragma once
// frmResult: a resizable window showing one conversion's output, as markup to read, edit and
// copy ("Markup") and as a reader will see it ("Preview"); its tabs always fill it.
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class SettingsStore;

class ResultWindow : public QWidget {
  Q_OBJECT

 public:
  // With a store, the window comes back at the size and place it was closed at.
  explicit ResultWindow(SettingsStore* store = nullptr);

  // Replaces the whole text and the preview.
  void SetResult(const QString& text);
  // The text as it was set, or as the user has edited it since (lines ending in CR LF).
  QString Result() const;
  // Puts the whole text on the clipboard, and for an HTML result the document as HTML too, so
  // that a rich editor pastes it with its colours.
  void CopyAll() const;
  // Brings the "Preview" tab to the front.
  void ShowPreview();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowContextMenu(QWidget* box, QMenu* menu, const QPoint& position);
  void SaveGeometry();
  void FitPreviewWidth();

  SettingsStore* store_;
  QTabWidget* tabs_;
  QPlainTextEdit* txtResult_;
  QTextBrowser* txtPreview_;
  QPushButton* cmdCopy_;
  // The text box turns CR LF into line breaks and no-break spaces into spaces when asked for its
  // text, so the exact document is kept for copying.
  QString result_;
};
