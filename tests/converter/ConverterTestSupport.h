#pragma once
// Scratch folders, a sandboxed settings store, a private home for every test program and a
// driver for the real main window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "MainWindow.h"
#include "ResultWindow.h"
#include "SettingsStore.h"

namespace testing_converter {

// The build's product folder, with the shipped Scripts and Resources.
inline QString ProgramFolder() { return QStringLiteral(CODETINT_BIN_DIR); }

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the per-user INI store at a fresh folder for as long as it lives.
class SettingsSandbox {
 public:
  SettingsSandbox() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path()); }
  QString IniFile() const { return folder_.filePath("Codetint/Convert.ini"); }

 private:
  QTemporaryDir folder_;
};

// HOME and the XDG folders in a scratch folder for the whole test program, set before Qt reads
// them: Qt's file dialog keeps its history in the user's configuration, and nothing a test does
// may reach the user's own files.
class PrivateHome {
 public:
  PrivateHome() {
    const QByteArray home = folder_.path().toLocal8Bit();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
  }
  QString Path() const { return folder_.path(); }

 private:
  QTemporaryDir folder_;
};

struct Message {
  QMessageBox::Icon icon;
  QString title;
  QString text;
};

// A main window as the program starts it, with its message boxes recorded instead of shown.
class Driver {
 public:
  enum MessageBoxes { Record, Show };

  explicit Driver(SettingsStore& store, MessageBoxes boxes = Record, const QString& programFolder = ProgramFolder(),
                  MainWindow::ConvertFactory createConvert = nullptr)
      : window_(std::make_unique<MainWindow>(programFolder, store, nullptr, std::move(createConvert))) {
    if (boxes == Show) return;
    window_->SetMessageHandler([this](QMessageBox::Icon icon, const QString& title, const QString& text) {
      messages_.push_back({icon, title, text});
    });
  }

  MainWindow& window() { return *window_; }
  const std::vector<Message>& messages() const { return messages_; }

  template <class Widget>
  Widget* Find(const char* name) {
    auto* widget = window_->findChild<Widget*>(name);
    if (!widget) qFatal("no control named %s", name);
    return widget;
  }
  QLineEdit* Path(int index) { return Find<QLineEdit>(index == 0 ? "txtFile0" : "txtFile1"); }
  QPushButton* Browse(int index) { return Find<QPushButton>(index == 0 ? "cmdBrowse0" : "cmdBrowse1"); }
  QRadioButton* Option(const char* name) { return Find<QRadioButton>(name); }
  QComboBox* Scripts() { return Find<QComboBox>("cmbConversion"); }

  // Input and output as a user sets them with the mouse and the keyboard.
  void UseFile(const QString& path) {
    QTest::mouseClick(Option("optVBFile"), Qt::LeftButton);
    Path(0)->setText(path);
  }
  void UseText(const QString& text) {
    QTest::mouseClick(Option("optText"), Qt::LeftButton);
    Find<QPlainTextEdit>("txtData")->setPlainText(text);
  }
  void SaveTo(const QString& path) {
    QTest::mouseClick(Option("optSaveFile"), Qt::LeftButton);
    Path(1)->setText(path);
  }
  void ShowInForm() { QTest::mouseClick(Option("optShowInForm"), Qt::LeftButton); }

  // Lists `script` (anywhere on disk) under a name that the library resolves from its Scripts
  // folder, and selects it.
  void ChooseScript(const QString& script) {
    const QString name = QDir(ProgramFolder() + "/Scripts").relativeFilePath(script);
    Scripts()->addItem(name);
    Scripts()->setCurrentIndex(Scripts()->count() - 1);
  }

  void ClickConvert() { QTest::mouseClick(Find<QPushButton>("cmdConvert"), Qt::LeftButton); }

  // Closes and destroys the window, which stores its settings.
  void Close() {
    window_->close();
    window_.reset();
  }

 private:
  std::unique_ptr<MainWindow> window_;
  std::vector<Message> messages_;
};

// A conversion script whose output shows what the program handed to the library.
inline const char* kEchoScript =
    "Convert.CodeBlue = \"<k>\"\r\n"
    "Convert.CodeGreen = \"<c>\"\r\n"
    "Convert.CodeEndTag = \"</>\"\r\n"
    "Convert.LineBreak = \"<br>\"\r\n"
    "Convert.CodeLine = \"<hr>\"\r\n"
    "Convert.CodeEndDoc = \"[end]\"\r\n"
    "Convert.Seperator = False\r\n"
    "Convert.CodeBegin.Append \"[\" & Convert.FileName & \"|\" & Convert.Font.Name & \"]\"\r\n";

}  // namespace testing_converter

// QTEST_MAIN for the converter's tests: the program runs in a private home with Qt's test-mode
// standard paths.
#define CONVERTER_TEST_MAIN(TestObject)                   \
  int main(int argc, char* argv[]) {                     \
    testing_converter::PrivateHome home;                 \
    QStandardPaths::setTestModeEnabled(true);            \
    QApplication application(argc, argv);               \
    application.setAttribute(Qt::AA_Use96Dpi, true);     \
    TestObject test;                                     \
    QTEST_SET_MAIN_SOURCE_PATH                           \
    return QTest::qExec(&test, argc, argv);              \
  }
