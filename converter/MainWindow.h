#pragma once
// frmConvert: input, output and options of one conversion, and the Convert and Exit commands.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "ResultWindow.h"
#include "automation/Ref.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class SettingsStore;
struct ConversionRequest;

namespace vindral {
class Convert;
}

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows a modal message; replaceable so that a caller can observe messages instead.
  using MessageHandler = std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

  // Makes the conversion object: the library's CreateConvert unless a caller reads the keywords
  // from elsewhere.
  using ConvertFactory = std::function<automation::Ref<vindral::Convert>()>;

  // `programFolder` holds the Scripts folder that is listed; `store` keeps the settings.
  MainWindow(QString programFolder, SettingsStore& store, QWidget* parent = nullptr,
             ConvertFactory createConvert = nullptr);
  ~MainWindow() override;

  void SetMessageHandler(MessageHandler handler) { showMessage_ = std::move(handler); }
  // The open result window, or null.
  ResultWindow* Result() const { return result_; }

  // Enables the path row `index` (0 input, 1 output) and paints its box to match.
  void EnableControls(bool value, int index);

 public slots:
  void ConvertClicked();
  void ExitClicked();
  // Lets the user pick the path of row `index` in the file dialog: the open dialog for the
  // input, the save dialog for the output; a cancelled dialog leaves the path as it was.
  void BrowseClicked(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter anywhere but in the text box or on a button converts.
  void keyPressEvent(QKeyEvent* event) override;
  // A dropped VB file becomes the input file, dropped text goes into "Text:".
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  QGroupBox* BuildInputFrame();
  QGroupBox* BuildOutputFrame();
  QGroupBox* BuildOptionsFrame();
  QWidget* BuildSideColumn();
  void ConnectOptionRules();
  void StartUp();
  void ListScripts();
  void RestoreSettings();
  // Selects the stored conversion script in the list.
  void RestoreScript();
  void SaveSettings();
  void InputOptionClicked();
  void OutputOptionClicked();
  void PaintEditable(QWidget& box, bool editable);
  void OpenHomepage();
  vindral::Convert& ConversionObject();
  ConversionRequest CurrentRequest() const;
  void ShowResult(const QString& text);
  void ShowFailure(const QString& text);
  void ShowSaved(const QString& path);
  void OpenSaved();
  void PreviewClicked();
  bool Drop(const QMimeData* data);

  // The output of the last conversion, whether it was saved or shown, and where it was saved.
  QString lastDocument_;
  QString savedPath_;

  QString programFolder_;
  SettingsStore& store_;
  ConvertFactory createConvert_;
  MessageHandler showMessage_;
  automation::Ref<vindral::Convert> convert_;
  QPointer<ResultWindow> result_;

  QPushButton* cmdConvert_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QRadioButton* optVBFile_ = nullptr;
  QRadioButton* optText_ = nullptr;
  std::array<QLineEdit*, 2> txtFile_{};
  std::array<QPushButton*, 2> cmdBrowse_{};
  QPlainTextEdit* txtData_ = nullptr;
  QRadioButton* optSaveFile_ = nullptr;
  QRadioButton* optShowInForm_ = nullptr;
  QComboBox* cmbFont_ = nullptr;
  QComboBox* cmbConversion_ = nullptr;
  QLineEdit* txtTab_ = nullptr;
  QCheckBox* chkProcSep_ = nullptr;
  QCheckBox* chkLineNumbers_ = nullptr;
  QLabel* lblAuthor_ = nullptr;
  QLabel* lblHomepage_ = nullptr;
  QLabel* lblSaved_ = nullptr;
  QPushButton* cmdOpenSaved_ = nullptr;
  QPushButton* cmdPreview_ = nullptr;
};
