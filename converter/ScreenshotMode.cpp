#include "ScreenshotMode.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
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
  window.findChild<QRadioButton*>("optShowInForm")->setChecked(true);
  window.findChild<QPlainTextEdit*>("txtData")->setPlainText(kSample);
  auto* scripts = window.findChild<QComboBox*>("cmbConversion");
  if (const int html = scripts->findText("HTML.vbs"); html >= 0) scripts->setCurrentIndex(html);
  window.SetMessageHandler([](QMessageBox::Icon, const QString&, const QString& text) {
    qCritical("%s", qPrintable(text));
  });
  if (!WaitUntilShown(window)) return 1;
  if (!Save(window, folder.filePath("main-window.png"))) return 1;
  window.ConvertClicked();
  ResultWindow* result = window.Result();
  if (!result || !WaitUntilShown(*result)) return 1;
  return Save(*result, folder.filePath("result-window.png")) ? 0 : 1;
}
