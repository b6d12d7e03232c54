#include "ScreenshotMode.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QThread>
#include <QWindow>

#include "MainWindow.h"
#include "ResultWindow.h"

namespace {

constexpr const char* kFolderVariable = "CODETINT_SCREENSHOT_DIR";

constexpr const char* kSample =
    "Option Explicit\n"
    "\n"
    "' Adds the numbers from 1 to n.\n"
    "Public Function Total(ByVal n As Long) As Long\n"
    "    Dim i As Long\n"
    "    For i = 1 To n\n"
    "        Total = Total + i\n"
    "    Next i\n"
    "End Function\n";

// Lets the window system map and paint the window; false when it never shows.
bool WaitUntilShown(QWidget& widget) {
  for (int attempt = 0; attempt < 250; ++attempt) {
    QApplication::processEvents();
    if (widget.windowHandle() && widget.windowHandle()->isExposed()) return true;
    QThread::msleep(20);
  }
  return false;
}

bool Save(QWidget& widget, const QString& path) {
  QApplication::processEvents();
  return widget.grab().save(path);
}

}  // namespace

bool ScreenshotRequested() { return qEnvironmentVariableIsSet(kFolderVariable); }

int TakeScreenshots(MainWindow& window) {
  const QDir folder(qEnvironmentVariable(kFolderVariable));
  window.findChild<QRadioButton*>("optText")->setChecked(true);
  window.findChild<QPlainTextEdit*>("txtData")->setPlainText(kSample);
  auto* scripts = window.findChild<QComboBox*>("cmbConversion");
  if (const int html = scripts->findText("HTML.vbs"); html >= 0) scripts->setCurrentIndex(html);
  window.SetMessageHandler([](QMessageBox::Icon, const QString&, const QString& text) {
    qCritical("%s", qPrintable(text));
  });
  if (!WaitUntilShown(window)) return 1;

  // The main window after saving the sample, with where it went and the way to open it.
  window.findChild<QRadioButton*>("optSaveFile")->setChecked(true);
  window.findChild<QLineEdit*>("txtFile1")->setText(QDir::home().filePath("Module1.htm"));
  window.ConvertClicked();
  if (!Save(window, folder.filePath("main-window.png"))) return 1;

  window.findChild<QRadioButton*>("optShowInForm")->setChecked(true);
  window.ConvertClicked();
  ResultWindow* result = window.Result();
  if (!result || !WaitUntilShown(*result)) return 1;
  if (!Save(*result, folder.filePath("result-window.png"))) return 1;
  result->ShowPreview();
  return Save(*result, folder.filePath("preview.png")) ? 0 : 1;
}
