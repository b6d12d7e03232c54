// Convert: the Codetint desktop program.
#include <QApplication>
#include <memory>

#include "MainWindow.h"
#include "QtClipboardBackend.h"
#include "QtFileDialog.h"
#include "QtScriptDialogs.h"
#include "ScreenshotMode.h"
#include "SettingsStore.h"
#include "vindral/Library.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  vindral::SetClipboardBackend(std::make_shared<QtClipboardBackend>());
  vindral::SetFileDialogBackend(std::make_shared<QtFileDialog>());
  vindral::SetScriptUserInterface(std::make_shared<QtScriptDialogs>());
  SettingsStore store;
  MainWindow window(QCoreApplication::applicationDirPath(), store);
  window.show();
  const int status = ScreenshotRequested() ? TakeScreenshots(window) : application.exec();
  vindral::SetScriptUserInterface(nullptr);
  vindral::SetFileDialogBackend(nullptr);
  vindral::SetClipboardBackend(nullptr);
  return status;
}
