// The main window driven as a user drives it: start-up, option rules, conversions and their failures.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include "ConverterTestSupport.h"
#include "FontList.h"
#include "QtText.h"
#include "ScriptHost.h"
#include "vindral/Convert.h"

using namespace testing_converter;

namespace {

// The tab text of a first start: four no-break spaces, which are not equal to four ordinary ones
// in a comparison.
const QString kNoBreakTab(4, QChar(0xA0));

// Together these two compare what a box is painted with to what the desktop theme gives, so no
// test depends on a fixed colour.
QColor BaseColour(QWidget* box) { return box->palette().color(QPalette::Base); }
QColor Desktop(QPalette::ColorRole role) { return QApplication::palette().color(role); }

// Stands in for the desktop's handler of file addresses.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Only a reference is kept, so the list must be declared before the recorder and outlive it.
  explicit UrlRecorder(QList<QUrl>& opened) : opened_(opened) {}

 public slots:
  // QDesktopServices calls this by its name, so it has to stay a slot taking one QUrl, and a new
  // name must also go into setUrlHandler().
  void Open(const QUrl& url) { opened_.append(url); }

 private:
  QList<QUrl>& opened_;
};

}  // namespace

// Tests set the controls through a Driver, click Convert and then look at one of three places: the
// recorded messages, the result window or the saved file. Tests of stored settings write to store_
// before building a Driver, or close one Driver and build a second over the same store. Each test
// starts from a new sandbox and scratch folder, so no file or setting is handed on to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SettingsSandbox> sandbox_;
  std::unique_ptr<QTemporaryDir> scratch_;
  SettingsStore store_;
  QString echoScript_;

  // Only joins the path and creates nothing. It needs scratch_, so it may be called only between
  // init() and cleanup().
  QString Scratch(const QString& name) const { return scratch_->filePath(name); }

  // Converts typed text into the result window and returns the text it shows.
  QString ConvertToWindow(Driver& driver) {
    // Needs the form chosen as output; without a result window the returned string is null. After
    // a failed conversion a window that is still open returns its earlier text, so a test that
    // expects success should check the messages too.
    driver.ClickConvert();
    // Prints the newest message so that a failed comparison shows its cause. Messages pile up over
    // the life of the Driver, so an old one is printed again even when this conversion succeeds.
    if (!driver.messages().empty()) qWarning("%s", qPrintable(driver.messages().back().text));
    return driver.window().Result() ? driver.window().Result()->Result() : QString();
  }

 private slots:
  void init() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    scratch_ = std::make_unique<QTemporaryDir>();
    // The echo script answers with its prologue, the converted text and "[end]", which lets tests
    // compare whole results without depending on a shipped script.
    echoScript_ = Scratch("Echo.vbs");
    WriteBytes(echoScript_, kEchoScript);
  }

  void cleanup() {
    // Closing comes before the sandbox goes, since a closing main window stores its settings.
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    sandbox_.reset();
    scratch_.reset();
  }

  void firstStartWithAnEmptyStore() {
    Driver driver(store_);
    MainWindow& window = driver.window();
    QCOMPARE(window.windowTitle(), QString("Codetint"));
    QCOMPARE(window.size(), QSize(637, 543));
    // Equal smallest and largest sizes mean that the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));

    QVERIFY(driver.Option("optText")->isChecked());
    QVERIFY(!driver.Option("optVBFile")->isChecked());
    QVERIFY(driver.Option("optShowInForm")->isChecked());
    QVERIFY(!driver.Option("optSaveFile")->isChecked());
    // Row 0 is the path and Browse button of the input, row 1 those of the output. Both are off
    // because typed text and the form are the first choices.
    for (int row = 0; row < 2; ++row) {
      QVERIFY(!driver.Path(row)->isEnabled());
      QVERIFY(!driver.Browse(row)->isEnabled());
      QVERIFY(driver.Path(row)->text().isEmpty());
    }
    QVERIFY(driver.Find<QPlainTextEdit>("txtData")->isEnabled());
    QCOMPARE(driver.Find<QCheckBox>("chkProcSep")->checkState(), Qt::Checked);
    QCOMPARE(driver.Find<QCheckBox>("chkLineNumbers")->text(), QString("&Line numbers"));
    QVERIFY(!driver.Find<QCheckBox>("chkLineNumbers")->isChecked());

    auto* tab = driver.Find<QLineEdit>("txtTab");
    QCOMPARE(tab->text(), kNoBreakTab);
    QCOMPARE(tab->selectedText(), kNoBreakTab);

    // A first run chooses the system's fixed-pitch family and the HTML fragment script.
    auto* fonts = driver.Find<QComboBox>("cmbFont");
    QVERIFY(fonts->count() > 0);
    // FixedPitchPosition() gives -1 when it finds nothing, and an unselected list has index -1
    // too. Without this check the comparison below could pass with no font at all.
    QVERIFY(FixedPitchPosition(*fonts) >= 0);
    QCOMPARE(fonts->currentIndex(), FixedPitchPosition(*fonts));
    QVERIFY(QFontInfo(QFont(fonts->currentText())).fixedPitch());
    QCOMPARE(driver.Scripts()->currentText(), QString("HTML.vbs"));
    QVERIFY(QFontInfo(driver.Find<QPlainTextEdit>("txtData")->font()).fixedPitch());

    // From then on the stored choices rule.
    fonts->setCurrentIndex(0);
    driver.Scripts()->setCurrentIndex(0);
    // Closing writes the choices to the store, and the second Driver reads them back. Index 0 must
    // now win over the first-run defaults.
    driver.Close();
    Driver again(store_);
    QCOMPARE(again.Find<QComboBox>("cmbFont")->currentIndex(), 0);
    QCOMPARE(again.Scripts()->currentIndex(), 0);
  }

  void startsWithoutAScriptsFolder() {
    // The scratch folder takes the place of the program folder. It holds Echo.vbs but no scripts
    // folder, so the list stays empty while the other controls start as usual.
    Driver driver(store_, Driver::Record, scratch_->path());
    QCOMPARE(driver.Scripts()->count(), 0);
    QCOMPARE(driver.Scripts()->currentIndex(), -1);
    QVERIFY(driver.Option("optText")->isChecked());
    auto* fonts = driver.Find<QComboBox>("cmbFont");
    QCOMPARE(fonts->currentIndex(), FixedPitchPosition(*fonts));
    QVERIFY(driver.messages().empty());
  }

  void listsTheUserScriptsBesideTheShippedOnes() {
    // Listing creates nothing: the user's folder appears only when the user makes it.
    {
      Driver driver(store_);
      // Each entry carries the plain file name as its data; the shown text may have " (user)"
      // added.
      QVERIFY(driver.Scripts()->findData("BBCode.vbs") >= 0);
      QVERIFY(!QFileInfo::exists(sandbox_->DataHome()));
    }
    WriteBytes(sandbox_->UserScripts() + "/HTML.vbs", kEchoScript);
    // The added line runs after the echo script and replaces its closing text, so a result ending
    // in "[mine]" and not "[end]" proves that this file was run.
    WriteBytes(sandbox_->UserScripts() + "/Mine.vbs", QByteArray(kEchoScript) + "Convert.CodeEndDoc = \"[mine]\"\r\n");
    WriteBytes(sandbox_->UserScripts() + "/notes.txt", "not a script");
    // The store holds the plain name without a mark. That same name selects the user's file when
    // there is one, as "HTML.vbs (user)" below shows.
    store_.Write("Convert", "Options", "Conversion", "HTML.vbs");
    {
      Driver driver(store_);
      QComboBox* scripts = driver.Scripts();
      // The user's HTML.vbs stands in for the shipped one, marked as the user's; the shipped ones stay.
      QCOMPARE(scripts->findText("HTML.vbs"), -1);
      QVERIFY(scripts->findText("BBCode.vbs") >= 0);
      QVERIFY(scripts->findText("Mine.vbs (user)") >= 0);
      QVERIFY(scripts->findText("notes.txt (user)") < 0);
      QCOMPARE(scripts->currentText(), QString("HTML.vbs (user)"));
      QVERIFY(scripts->currentData(Qt::ToolTipRole).toString().startsWith(sandbox_->UserScripts()));
      driver.UseText("Dim a");
      // This prologue comes from the echo script, so the user's HTML.vbs was really run and not
      // the shipped one it replaces.
      QVERIFY(ConvertToWindow(driver).startsWith("[Input|"));

      scripts->setCurrentIndex(scripts->findText("Mine.vbs (user)"));
      QVERIFY(ConvertToWindow(driver).endsWith("[mine]"));
      driver.Close();
    }
    // Selected as "Mine.vbs (user)" but stored without the mark, so the next start can find it by
    // its file name.
    QCOMPARE(store_.Read("Convert", "Options", "Conversion", ""), QString("Mine.vbs"));
  }

  void homepageOpensTheShippedDocumentation() {
    Driver driver(store_);
    QList<QUrl> opened;
    UrlRecorder recorder(opened);
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    QTest::mouseClick(driver.Find<QLabel>("lblHomepage"), Qt::LeftButton);
    // Removed before the checks, because a failing QCOMPARE returns at once and would leave a
    // handler pointing to a recorder that no longer exists.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.front(), QUrl::fromLocalFile(ProgramFolder() + "/docs/index.html"));
    // Comparing addresses would also pass for a page that was never installed, so the file itself
    // is looked up.
    QVERIFY(QFileInfo::exists(opened.front().toLocalFile()));
  }

  void framesHaveBoldCaptionsOverNormalControls() {
    Driver driver(store_);
    for (const char* frame : {"frameInput", "frameOutput", "frameOptions"})
      QVERIFY(driver.Find<QGroupBox>(frame)->font().bold());
    // Qt hands a parent's font down to its children, so a bold frame makes its controls bold
    // unless their font is set back.
    for (const char* control : {"optVBFile", "optSaveFile"}) QVERIFY(!driver.Option(control)->font().bold());
    QVERIFY(!driver.Find<QLabel>("lblFont")->font().bold());
    QCOMPARE(driver.Find<QLabel>("lblAuthor")->text(), QString("The Codetint authors"));
    auto* homepage = driver.Find<QLabel>("lblHomepage");
    QCOMPARE(homepage->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(homepage->cursor().shape(), Qt::CrossCursor);
  }

  void optionRulesFollowEachPair_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // The columns hold object names of option buttons, which the test passes on to Option()
    // directly.
    QTest::newRow("file to file") << "optVBFile" << "optSaveFile";
    QTest::newRow("file to form") << "optVBFile" << "optShowInForm";
    QTest::newRow("text to file") << "optText" << "optSaveFile";
    QTest::newRow("text to form") << "optText" << "optShowInForm";
  }

  void optionRulesFollowEachPair() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    Driver driver(store_);
    // From the opposite choice of each pair, so that every click changes something.
    QTest::mouseClick(driver.Option(input == "optText" ? "optVBFile" : "optText"), Qt::LeftButton);
    // For the row "text to form" the clicks are optVBFile, optSaveFile, optText, optShowInForm:
    // both pairs are moved away first and then to the wanted choice.
    QTest::mouseClick(driver.Option(output == "optSaveFile" ? "optShowInForm" : "optSaveFile"), Qt::LeftButton);
    QTest::mouseClick(driver.Option(qPrintable(input)), Qt::LeftButton);
    QTest::mouseClick(driver.Option(qPrintable(output)), Qt::LeftButton);

    // Each panel keeps exactly one of its buttons selected.
    QCOMPARE(driver.Option("optVBFile")->isChecked(), input == "optVBFile");
    QCOMPARE(driver.Option("optText")->isChecked(), input == "optText");
    QCOMPARE(driver.Option("optSaveFile")->isChecked(), output == "optSaveFile");
    QCOMPARE(driver.Option("optShowInForm")->isChecked(), output == "optShowInForm");

    const bool fileIn = input == "optVBFile";
    const bool fileOut = output == "optSaveFile";
    auto* data = driver.Find<QPlainTextEdit>("txtData");
    // The input choice rules row 0 and the text box in opposite ways; the output choice rules row
    // 1 alone. A control that is off also takes the desktop's button colour, as the colour checks
    // below expect.
    QCOMPARE(driver.Path(0)->isEnabled(), fileIn);
    QCOMPARE(driver.Browse(0)->isEnabled(), fileIn);
    QCOMPARE(data->isEnabled(), !fileIn);
    QCOMPARE(driver.Path(1)->isEnabled(), fileOut);
    QCOMPARE(driver.Browse(1)->isEnabled(), fileOut);
    QCOMPARE(BaseColour(driver.Path(0)), Desktop(fileIn ? QPalette::Base : QPalette::Button));
    QCOMPARE(BaseColour(data), Desktop(fileIn ? QPalette::Button : QPalette::Base));
    QCOMPARE(BaseColour(driver.Path(1)), Desktop(fileOut ? QPalette::Base : QPalette::Button));
  }

  void fileConvertsToAFileAndToTheResultWindow() {
    const QString source = Scratch("Module1.bas");
    // The literal is split after the UTF-8 mark because a hex escape takes in every hex digit that
    // follows: joined, "\xBF" and the D of "Dim" would be read as one number.
    WriteBytes(source, "\xEF\xBB\xBF" "Dim a\n\tb = \"\xC3\xA9\"\n");
    const QString target = Scratch("Module1.htm");
    WriteBytes(target, QByteArray(4096, 'x'));  // longer than the new document
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseFile(source);
    driver.SaveTo(target);
    driver.ClickConvert();
    QVERIFY(driver.messages().empty());
    const QByteArray saved = ReadBytes(target);
    const QString font = driver.Find<QComboBox>("cmbFont")->currentText();
    // The UTF-8 mark is gone, LF became a line end, the tab became four no-break spaces in UTF-8.
    QVERIFY2(saved.startsWith("[" + source.toUtf8() + "|" + font.toUtf8() + "]"), saved.constData());
    QVERIFY2(saved.contains("<br>\r\n\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0"), saved.constData());
    // The bytes C3 A9 are é, U+00E9, which is 233 in decimal. Had the file been read byte by byte,
    // two characters would appear here.
    QVERIFY2(saved.contains("&#233;"), saved.constData());
    // The old target held 4096 bytes of 'x'. Ending in "[end]" shows that the file was cut to the
    // new length and not just overwritten from the start.
    QVERIFY2(saved.endsWith("[end]"), saved.constData());
    QVERIFY(!driver.window().Result());

    driver.ShowInForm();
    driver.ClickConvert();
    QVERIFY(driver.messages().empty());
    QVERIFY(driver.window().Result());
    QVERIFY(driver.window().Result()->isVisible());
    // The same input goes through both outputs, so the window must show exactly the characters
    // that the file holds in UTF-8.
    QCOMPARE(driver.window().Result()->Result(), QString::fromUtf8(saved));
  }

  void extensionIsChecked_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow(".frm") << "Form1.frm" << true;
    QTest::newRow(".bas") << "Module1.bas" << true;
    QTest::newRow(".cls") << "Class1.cls" << true;
    QTest::newRow(".ctl") << "Control1.ctl" << true;
    QTest::newRow(".vb") << "Program.vb" << true;
    QTest::newRow("capitals") << "Form1.FRM" << true;
    QTest::newRow("mixed case") << "Module1.Bas" << true;
    QTest::newRow("no dot") << "Module1" << false;
    // The dot belongs to the folder, so the extension has to be looked for in the last part of the
    // path only.
    QTest::newRow("dot only in a folder") << "src.old/Module1" << false;
    // Only the last extension counts: this name ends in ".txt" although it contains ".bas".
    QTest::newRow("two extensions") << "Module1.bas.txt" << false;
    QTest::newRow("empty path") << "" << false;
  }

  void extensionIsChecked() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // An empty name stays an empty path; joined to the scratch folder it would name the folder and
    // test something else.
    const QString source = name.isEmpty() ? QString() : Scratch(name);
    if (!source.isEmpty()) WriteBytes(source, "Dim a\r\n");
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseFile(source);
    driver.ShowInForm();
    driver.ClickConvert();
    if (accepted) {
      QVERIFY(driver.messages().empty());
      QVERIFY(driver.window().Result());
      return;
    }
    QCOMPARE(driver.messages().size(), size_t(1));
    const Message& message = driver.messages().front();
    QCOMPARE(message.text, QString("Not a valid file extension"));
    QCOMPARE(message.title, QString("Error"));
    QCOMPARE(message.icon, QMessageBox::Critical);
    QVERIFY(!driver.window().Result());
  }

  void refusalShowsAModalMessageBox() {
    Driver driver(store_, Driver::Show);
    // No such file exists, yet the message is about the extension: the name is checked before the
    // file is opened.
    driver.UseFile(Scratch("Module1"));
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer answer;
    // The box runs its own event loop inside ClickConvert(), so only a timer can reach it. Ticks
    // that find no box yet do nothing; the first that finds one copies its contents, accepts it
    // and stops the timer.
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      box->accept();
      answer.stop();
    });
    // Must start before the click, since ClickConvert() does not return until the box has been
    // answered.
    answer.start(10);
    driver.ClickConvert();
    QCOMPARE(text, QString("Not a valid file extension"));
    QCOMPARE(title, QString("Error"));
    QCOMPARE(icon, QMessageBox::Critical);
  }

  void typedTextReachesTheLibraryWithCrLf() {
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    // The text mixes LF and CR LF on purpose. Each must become a single line end: doubling the CR
    // or the line would break the exact text expected below.
    driver.UseText(QString("a = 1\nb = 2\r\nc =") + QChar(0xA0) + "3");
    driver.ShowInForm();
    const QString shown = ConvertToWindow(driver);
    // Typed text has no file, so the prologue names it "Input" where a file conversion gives the
    // path.
    QVERIFY2(shown.startsWith("[Input|"), qPrintable(shown));
    // A no-break space typed in the box reaches the library as itself, not as a space.
    QVERIFY2(shown.contains("a = 1<br>\r\nb = 2<br>\r\nc =&#160;3[end]"), qPrintable(shown));
  }

  // The box decides after the script ran, whatever the script set.
  void lineNumbersBoxNumbersTheLines() {
    const QString script = Scratch("Numbers.vbs");
    WriteBytes(script, QByteArray(kEchoScript) + "Convert.LineNumbers = True\r\n");
    Driver driver(store_);
    driver.ChooseScript(script);
    driver.UseText("a\nb");
    driver.ShowInForm();
    const QString prologue = "[Input|" + driver.Find<QComboBox>("cmbFont")->currentText() + "]";
    // The script asked for numbers but the box is clear, so "a\nb" comes out without them.
    QCOMPARE(ConvertToWindow(driver), prologue + "a<br>\r\nb[end]");
    QTest::mouseClick(driver.Find<QCheckBox>("chkLineNumbers"), Qt::LeftButton);
    const QString nbsp(QChar(0xA0));
    // With the box checked, each line starts with its number, a no-break space and the closing
    // mark "</>", so the second line begins with 2.
    QCOMPARE(ConvertToWindow(driver), prologue + "1" + nbsp + "</>a<br>\r\n2" + nbsp + "</>b[end]");
  }

  void emptyTypedTextConvertsToThePrologueAndEpilogue() {
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseText("");
    const QString shown = ConvertToWindow(driver);
    // The epilogue follows the prologue directly: empty input adds no line and no line end.
    QCOMPARE(shown, "[Input|" + driver.Find<QComboBox>("cmbFont")->currentText() + "][end]");
  }

  void settingsSurviveARestart() {
    // Two no-break spaces, a space and a tab. Trimming or folding white space anywhere between box
    // and store would change this value; the paths below test the same with a space at one end.
    const QString tab = QString(2, QChar(0xA0)) + " \t";
    {
      Driver driver(store_);
      driver.UseFile(" /some where/Form1.frm");
      driver.SaveTo("/out put/Form1.htm ");
      driver.Find<QLineEdit>("txtTab")->setText(tab);
      QTest::mouseClick(driver.Find<QCheckBox>("chkProcSep"), Qt::LeftButton);
      QTest::mouseClick(driver.Find<QCheckBox>("chkLineNumbers"), Qt::LeftButton);
      auto* fonts = driver.Find<QComboBox>("cmbFont");
      // On a system with a single font there is no index 1, so the first entry stays and the check
      // after the restart expects 0.
      if (fonts->count() > 1) fonts->setCurrentIndex(1);
      driver.Scripts()->setCurrentIndex(driver.Scripts()->count() - 1);
      driver.Close();
    }
    QCOMPARE(store_.Read("Convert", "Options", "SaveToFile", ""), QString("True"));
    QCOMPARE(store_.Read("Convert", "Options", "OpenFile", ""), QString("True"));
    // The check box is stored as a number: 0 clear, 1 checked, 2 greyed. Qt's own values differ,
    // with 1 for partly checked and 2 for checked, so the state must be translated and not cast.
    QCOMPARE(store_.Read("Convert", "Options", "Procedure", ""), QString("0"));
    QCOMPARE(store_.Read("Convert", "Options", "LineNumbers", ""), QString("True"));

    Driver driver(store_);
    QVERIFY(driver.Option("optVBFile")->isChecked());
    QVERIFY(driver.Option("optSaveFile")->isChecked());
    QVERIFY(!driver.Option("optText")->isChecked());
    QVERIFY(!driver.Option("optShowInForm")->isChecked());
    for (int row = 0; row < 2; ++row) {
      QVERIFY(driver.Path(row)->isEnabled());
      QVERIFY(driver.Browse(row)->isEnabled());
    }
    QVERIFY(!driver.Find<QPlainTextEdit>("txtData")->isEnabled());
    QCOMPARE(driver.Path(0)->text(), QString(" /some where/Form1.frm"));
    QCOMPARE(driver.Path(1)->text(), QString("/out put/Form1.htm "));
    QCOMPARE(driver.Find<QLineEdit>("txtTab")->text(), tab);
    QCOMPARE(driver.Find<QCheckBox>("chkProcSep")->checkState(), Qt::Unchecked);
    QVERIFY(driver.Find<QCheckBox>("chkLineNumbers")->isChecked());
    auto* fonts = driver.Find<QComboBox>("cmbFont");
    QCOMPARE(fonts->currentIndex(), fonts->count() > 1 ? 1 : 0);
    QCOMPARE(driver.Scripts()->currentIndex(), driver.Scripts()->count() - 1);
  }

  void storedValuesTheControlsRefuse_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("no font") << "FontIndex" << "-1";
    QTest::newRow("font past the list") << "FontIndex" << "32000";
    QTest::newRow("font not a number") << "FontIndex" << "first";
    QTest::newRow("procedure not a number") << "Procedure" << "yes";
    QTest::newRow("procedure out of range") << "Procedure" << "3";
    QTest::newRow("procedure past 16 bits") << "Procedure" << "65537";
    QTest::newRow("option not a boolean") << "OpenFile" << "maybe";
    QTest::newRow("script no longer there") << "Conversion" << "Gone.vbs";
    // The path may lead to a real script, but a stored name has to match a list entry, and entries
    // carry no folder.
    QTest::newRow("script with a folder part") << "Conversion" << "../Scripts/HTML.vbs";
  }

  void storedValuesTheControlsRefuse() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Only the key of this row is written. The other settings are missing from the store and take
    // their first-run values, which is why the expectations below depend on the key.
    store_.Write("Convert", "Options", key, value);
    Driver driver(store_);
    // A refused position, like an unreadable one, leaves the filled list without a selection;
    // a refused script leaves the first one selected.
    auto* fonts = driver.Find<QComboBox>("cmbFont");
    // A stored position that cannot be used does not bring back the first-run choice: the
    // fixed-pitch family is chosen only when nothing is stored.
    QCOMPARE(fonts->currentIndex(), key == "FontIndex" ? -1 : FixedPitchPosition(*fonts));
    QCOMPARE(driver.Find<QCheckBox>("chkProcSep")->checkState(), Qt::Checked);
    QVERIFY(driver.Option("optText")->isChecked());
    // A missing setting selects HTML.vbs, while a name that is not in the list falls back to the
    // first entry.
    QCOMPARE(driver.Scripts()->currentIndex(), key == "Conversion" ? 0 : driver.Scripts()->findText("HTML.vbs"));
  }

  void storedTextsConvertLikeTheRunTime_data() {
    QTest::addColumn<QString>("openFile");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("checkState");
    QTest::newRow("lower case, greyed") << "true" << "2" << true << int(Qt::PartiallyChecked);
    // Any number other than zero counts as true, and spaces around a number are ignored: "-1"
    // selects the file and " 0 " clears the box.
    QTest::newRow("number, padded") << "-1" << " 0 " << true << int(Qt::Unchecked);
    QTest::newRow("capitals") << "FALSE" << "1" << false << int(Qt::Checked);
  }

  void storedTextsConvertLikeTheRunTime() {
    QFETCH(QString, openFile);
    QFETCH(QString, procedure);
    QFETCH(bool, fromFile);
    QFETCH(int, checkState);
    store_.Write("Convert", "Options", "OpenFile", openFile);
    store_.Write("Convert", "Options", "Procedure", procedure);
    Driver driver(store_);
    QCOMPARE(driver.Option("optVBFile")->isChecked(), fromFile);
    QCOMPARE(driver.Path(0)->isEnabled(), fromFile);
    QCOMPARE(int(driver.Find<QCheckBox>("chkProcSep")->checkState()), checkState);
  }

  void conversionsShareOneResultWindowUntilItIsClosed() {
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseText("first");
    QVERIFY(ConvertToWindow(driver).contains("first"));
    // A QPointer turns null when its window is deleted, so it can tell a reused window from a new
    // one and show when the closed one is gone.
    QPointer<ResultWindow> result = driver.window().Result();

    driver.UseText("second");
    const QString shown = ConvertToWindow(driver);
    QCOMPARE(driver.window().Result(), result.data());
    QVERIFY(shown.contains("second"));
    // The second conversion replaces the text of the shared window and does not add to it.
    QVERIFY(!shown.contains("first"));

    result->close();
    QTRY_VERIFY(!result);  // the closed window goes with its text
    QVERIFY(!driver.window().Result());
    driver.UseText("third");
    QVERIFY(ConvertToWindow(driver).contains("third"));
    QVERIFY(driver.window().Result()->isVisible());
  }

  void scriptErrorIsShownAndTheProgramGoesOn() {
    const QString broken = Scratch("Broken.vbs");
    WriteBytes(broken, "Convert.CodeBlue = \"<b>\"\r\nConvert.NoSuchMember = 1\r\n");
    Driver driver(store_);
    driver.UseText("Dim a");
    driver.ChooseScript(broken);
    driver.ClickConvert();
    QCOMPARE(driver.messages().size(), size_t(1));
    const Message& message = driver.messages().front();
    QCOMPARE(message.icon, QMessageBox::Critical);
    QVERIFY2(message.text.contains("Error 438"), qPrintable(message.text));
    QVERIFY2(message.text.contains("Broken.vbs"), qPrintable(message.text));
    QVERIFY2(message.text.contains("line 2"), qPrintable(message.text));
    QVERIFY(!driver.window().Result());

    driver.ChooseScript(echoScript_);
    QVERIFY(ConvertToWindow(driver).startsWith("[Input|"));
    // Still the one message from the broken script: the error left nothing behind that spoils the
    // next conversion.
    QCOMPARE(driver.messages().size(), size_t(1));
  }

  void unreadableInputIsReported_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    // The two rows differ in what is missing. Without the folder the error is 76; with the folder
    // there but no file in it, 53.
    QTest::newRow("missing folder") << "missing folder/Module1.bas" << "Error 76: Path not found";
    QTest::newRow("missing file") << "Module1.bas" << "Error 53: File not found";
  }

  // Reading creates nothing: a typo in the path is an error, not an empty document.
  void unreadableInputIsReported() {
    QFETCH(QString, path);
    QFETCH(QString, error);
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseFile(Scratch(path));
    driver.SaveTo(Scratch("out.htm"));
    driver.ClickConvert();
    QCOMPARE(driver.messages().size(), size_t(1));
    QVERIFY2(driver.messages().front().text.contains(error), qPrintable(driver.messages().front().text));
    QVERIFY(!QFile::exists(Scratch(path)));
    // The output file must not appear either, so a failed read leaves no empty document.
    QVERIFY(!QFile::exists(Scratch("out.htm")));
  }

  // A file holding NUL characters (UTF-16 without its byte-order mark here) is no VB source: the
  // message names it, and the document it would have replaced stays as it was.
  void inputHoldingNulCharactersIsRefused() {
    const QString input = Scratch("Wide.bas"), output = Scratch("out.htm");
    // The length is given because the text holds NUL bytes: without it QByteArray would stop after
    // "D". Five characters of two bytes each make 10.
    WriteBytes(input, QByteArray("D\0i\0m\0 \0a\0", 10));
    WriteBytes(output, "old");
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseFile(input);
    driver.SaveTo(output);
    driver.ClickConvert();
    QCOMPARE(driver.messages().size(), size_t(1));
    const QString text = driver.messages().front().text;
    QVERIFY2(text.contains("Error 321: Invalid file format: " + input + " holds NUL characters"), qPrintable(text));
    QCOMPARE(ReadBytes(output), QByteArray("old"));
    QVERIFY(!driver.window().Result());
  }

  // Without its keywords script the conversion object cannot be made: "Convert" shows why, and
  // the next click tries again.
  void missingKeywordsScriptIsShownAndRetried() {
    // The slash at the end matters, as "Resources" is simply appended to this path.
    const QString library = Scratch("library/");
    QVERIFY(QDir().mkpath(library + "Resources"));
    // The last argument makes the conversion object. It runs at start-up and again on a click
    // while there is no object, so a file written in between is found the second time.
    Driver driver(store_, Driver::Record, ProgramFolder(),
                  [&] { return vindral::CreateConvertIn(ToText(library)); });
    QVERIFY(driver.messages().empty());  // start-up skips the failing step silently
    driver.UseText("Dim a ' it's");
    driver.ChooseScript(echoScript_);
    driver.ClickConvert();
    QCOMPARE(driver.messages().size(), size_t(1));
    const QString text = driver.messages().front().text;
    QVERIFY2(text.contains("Error 53: File not found") && text.contains("Keywords.vbs"), qPrintable(text));
    QVERIFY(!driver.window().Result());
    // The failed attempt created no file of its own in the folder.
    QVERIFY(QDir(library + "Resources").isEmpty());

    // A keyword list with one word is enough for the library to start; only "Dim" is marked in the
    // result.
    WriteBytes(library + "Resources/Keywords.vbs", "Convert.AddKeyWord \"Dim\"\r\n");
    const QString result = ConvertToWindow(driver);
    // The keyword's mark takes in the space after it, and the comment runs from its first
    // apostrophe to the end of the line, so the one in "it's" starts nothing new.
    QVERIFY2(result.endsWith("]<k>Dim </>a <c>' it's</>[end]"), qPrintable(result));
    QCOMPARE(driver.messages().size(), size_t(1));
  }

  // A start without the library lists no scripts; the first click that has the library lists
  // them, so fixing Keywords.vbs needs no restart.
  void scriptListIsFilledOnceTheLibraryStarts() {
    const QString library = Scratch("late/");
    QVERIFY(QDir().mkpath(library + "Resources"));
    Driver driver(store_, Driver::Record, ProgramFolder(),
                  [&] { return vindral::CreateConvertIn(ToText(library)); });
    QCOMPARE(driver.Scripts()->count(), 0);
    WriteBytes(library + "Resources/Keywords.vbs", "Convert.AddKeyWord \"Dim\"\r\n");
    driver.UseText("Dim a");
    // Called for the click alone, which makes the library and then fills the list. No script could
    // be chosen before it, and the conversion still gives no message.
    ConvertToWindow(driver);
    QVERIFY(driver.Scripts()->count() > 0);
    QVERIFY(driver.messages().empty());
  }

  void outputOverTheInputIsRefused() {
    const QString source = Scratch("Form1.frm");
    WriteBytes(source, "Dim a\r\n");
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.UseFile(source);
    // The "/./" spells the same file differently, so comparing the two paths as plain text would
    // not notice that they are one.
    driver.SaveTo(scratch_->path() + "/./Form1.frm");
    driver.ClickConvert();
    QCOMPARE(driver.messages().size(), size_t(1));
    QVERIFY2(driver.messages().front().text.contains("Error 75"), qPrintable(driver.messages().front().text));
    // The refusal has to come before the output is opened, since opening it for writing would
    // already have emptied the source.
    QCOMPARE(ReadBytes(source), QByteArray("Dim a\r\n"));
  }

  void exitClosesBothWindowsAndTheCloseBoxOnlyTheMain() {
    Driver driver(store_);
    driver.ChooseScript(echoScript_);
    driver.window().show();
    driver.UseText("x");
    ConvertToWindow(driver);
    QPointer<ResultWindow> result = driver.window().Result();
    QVERIFY(result && result->isVisible());

    // Closing hides the main window and stores its settings but leaves the result window open. The
    // window object lives on in the Driver, so it can be shown again below.
    driver.window().close();
    QVERIFY(!driver.window().isVisible());
    QVERIFY(result && result->isVisible());
    QCOMPARE(store_.Read("Convert", "Options", "OpenFile", ""), QString("False"));

    driver.window().show();
    // Changes a setting between the two closings: the store said "False" after the first, so
    // "True" at the end proves that Exit stores the settings too.
    QTest::mouseClick(driver.Option("optVBFile"), Qt::LeftButton);
    QTest::mouseClick(driver.Find<QPushButton>("cmdExit"), Qt::LeftButton);
    QVERIFY(!driver.window().isVisible());
    // Exit also closes the result window, which is deleted only when events are next handled, so
    // the check waits.
    QTRY_VERIFY(!result);
    QCOMPARE(store_.Read("Convert", "Options", "OpenFile", ""), QString("True"));
  }
};

// The moc output included below serves both classes with Q_OBJECT in this unit, the recorder and
// the test.
CONVERTER_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
