// Convert: the Codetint desktop program.
#include <QApplication>
#include <QDir>
#include <memory>

#include "MainWindow.h"
#include "QtClipboardBackend.h"
#include "QtFileDialog.h"
#include "ScreenshotMode.h"
#include "SettingsStore.h"
#include "vindral/Library.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  vindral::SetClipboardBackend(std::make_shared<QtClipboardBackend>());
  vindral::SetFileDialogBackend(std::make_shared<QtFileDialog>());
  SettingsStore store;
  MainWindow window(QCoreApplication::applicationDirPath(), store);
  window.show();
  if (ScreenshotRequested()) return TakeScreenshots(window);
  const int status = application.exec();
  vindral::SetFileDialogBackend(nullptr);
  vindral::SetClipboardBackend(nullptr);
  return status;
}
