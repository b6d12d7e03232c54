// What the main window tells after a conversion: messages a user can act on, where the document
// was saved with the way to open it, and the preview showing the document as a reader will.
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

#include "ConversionCommand.h"
#include "ConverterTestSupport.h"
#include "vbscript/ScriptControl.h"

using namespace testing_converter;

namespace {

// Stands in for the desktop's handler of file addresses.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // Has to be a slot: QDesktopServices finds it by the name "Open" given to setUrlHandler.
  void Open(const QUrl& url) { opened.append(url); }
};

// The character format that the preview gives the first occurrence of `word`.
QTextCharFormat PreviewFormatOf(ResultWindow& window, const QString& word) {
  auto* preview = window.findChild<QTextBrowser*>("txtPreview");
  QTextCursor found = preview->document()->find(word);
  // A word that is not found yields a default format, so the caller's colour or font comparison
  // fails instead of reading a wrong place.
  if (found.isNull()) return {};
  QTextCursor inside(preview->document());
  // charFormat() describes the character before the cursor, so the cursor goes just behind the
  // first letter: for a word at position 10 it stands at 11 and reads character 10.
  inside.setPosition(found.selectionStart() + 1);
  return inside.charFormat();
}

}  // namespace

// Drives the real main window through conversions and checks what it reports. init and cleanup run
// around every test function and every data row, so each starts with its own settings folder and
// scratch folder, while store_ is shared by them all.
class ConversionFeedbackTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SettingsSandbox> sandbox_;
  std::unique_ptr<QTemporaryDir> scratch_;
  SettingsStore store_;

  void ChooseShipped(Driver& driver, const QString& script) {
    const int position = driver.Scripts()->findText(script);
    // QVERIFY returns from this helper only: a script missing from the list is recorded as a
    // failure, and the test goes on with the previous selection.
    QVERIFY(position >= 0);
    driver.Scripts()->setCurrentIndex(position);
  }

 private slots:
  void init() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    scratch_ = std::make_unique<QTemporaryDir>();
  }

  void cleanup() {
    // A test's own Driver is already destroyed by now; this closes other top-level windows that
    // are left, before the settings and scratch folders are deleted.
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    sandbox_.reset();
    scratch_.reset();
  }

  // Each row gives an output path that cannot be written, the parts that must all occur in the
  // message, and the parts of which none may occur. With no path at all, the user is pointed to
  // the "Save to:" field and sees no error number 75.
  void failuresSayWhatWentWrong_data() {
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    QTest::newRow("no path") << QString() << QStringList{"No file was given", "\"Save to:\""}
                             << QStringList{"Error 75", "error:"};
    // /proc is a folder that takes no new files, whoever asks.
    QTest::newRow("folder that takes no files") << "/proc/Module1.htm"
                                                << QStringList{"Error 70", "Permission denied", "/proc/Module1.htm",
                                                               "does not accept new files"}
                                                << QStringList{"Path not found"};
    QTest::newRow("missing folder") << "/no such folder/Module1.htm"
                                    << QStringList{"Error 76", "Path not found: /no such folder/Module1.htm"}
                                    << QStringList{};
  }

  void failuresSayWhatWentWrong() {
    QFETCH(QString, outputPath);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    Driver driver(store_);
    // The input is valid, so only the output path can make the conversion fail.
    driver.UseText("Dim a");
    driver.SaveTo(outputPath);
    driver.ClickConvert();
    // A mismatch leaves the test here, so front() below is not reached with an empty list.
    QCOMPARE(driver.messages().size(), size_t(1));
    const QString text = driver.messages().front().text;
    for (const QString& part : said) QVERIFY2(text.contains(part), qPrintable(text));
    for (const QString& part : notSaid) QVERIFY2(!text.contains(part), qPrintable(text));
    QVERIFY(!driver.Find<QLabel>("lblSaved")->isVisible());
  }

  void stoppedScriptIsSaidToHaveRunTooLong() {
    // The number is fixed here because the message checked below spells it out.
    QCOMPARE(vbscript::kTimeoutError, -2147467260);
    // The error is built by hand, so no script has to run into its time limit. Its description
    // speaks of the control's Timeout, which means nothing to a user; DescribeFailure must put its
    // own sentence in place of it and still add the location.
    automation::Error error(vbscript::kTimeoutError, u"The script ran longer than the control's Timeout allows");
    error.SetLocation(u"Loop.vbs", 3, 1, u"Loop");
    const QString text = DescribeFailure(error);
    QVERIFY2(text.startsWith("Error -2147467260: The conversion script ran longer than its time limit and was stopped."),
             qPrintable(text));
    QVERIFY2(text.contains("Script: Loop.vbs, line 3"), qPrintable(text));
    QVERIFY2(!text.contains("control"), qPrintable(text));

    // Other errors keep their own description.
    QCOMPARE(DescribeFailure(automation::Error(5, u"Invalid procedure call or argument")),
             QString("Error 5: Invalid procedure call or argument"));
  }

  void saveSaysWhereAndOffersToOpenIt() {
    const QString target = scratch_->filePath("Module1.htm");
    Driver driver(store_);
    // A child of a hidden window is never visible, so without this the checks for a visible label
    // and button would fail even after a successful save.
    driver.window().show();
    ChooseShipped(driver, "HTML.vbs");
    driver.UseText("Dim a");
    driver.SaveTo(target);
    auto* saved = driver.Find<QLabel>("lblSaved");
    auto* open = driver.Find<QPushButton>("cmdOpenSaved");
    QVERIFY(!saved->isVisible());
    QVERIFY(!open->isVisible());

    driver.ClickConvert();
    QVERIFY(driver.messages().empty());
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(saved->isVisible());
    QVERIFY2(saved->text().startsWith("Saved to ") && saved->text().endsWith("Module1.htm"), qPrintable(saved->text()));
    // The label is held only to its opening words and the file name; the tool tip must carry the
    // full path.
    QCOMPARE(saved->toolTip(), target);
    QVERIFY(open->isVisible());

    UrlRecorder recorder;
    // Sends file addresses to the recorder instead of the desktop. The handler is removed right
    // after the click, while the recorder still exists.
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    QTest::mouseClick(open, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(target)});

    // The saved document can be looked at in the result window's preview.
    QTest::mouseClick(driver.Find<QPushButton>("cmdPreview"), Qt::LeftButton);
    ResultWindow* result = driver.window().Result();
    QVERIFY(result && result->isVisible());
    QCOMPARE(result->findChild<QTabWidget*>("tabResult")->currentWidget()->objectName(), QString("txtPreview"));
    QCOMPARE(result->Result().toLatin1(), ReadBytes(target));

    // The next conversion into the window says nothing about a file.
    driver.Option("optShowInForm")->click();
    driver.Find<QPushButton>("cmdConvert")->click();
    QVERIFY(driver.messages().empty());
    QVERIFY(result->Result().contains("Dim"));
    // The file saved earlier is still on disk, but the label and button belong to the last
    // conversion, which wrote none.
    QVERIFY(!saved->isVisible());
    QVERIFY(!open->isVisible());
  }

  void openResultWindowFollowsTheLastConversion() {
    Driver driver(store_);
    driver.UseText("first");
    driver.ClickConvert();
    // No output is chosen before this, so the window's starting choice must be to show the result.
    // The QPointer turns null if that window is deleted, so the comparison below notices a
    // replacement.
    QPointer<ResultWindow> result = driver.window().Result();
    QVERIFY(result);
    driver.UseText("second");
    driver.SaveTo(scratch_->filePath("out.htm"));
    driver.ClickConvert();
    QVERIFY(driver.messages().empty());
    QCOMPARE(driver.window().Result(), result.data());
    // The second conversion goes to a file, yet the window left open must show its text and not
    // "first".
    QVERIFY(result->Result().contains("second"));
  }

  void previewShowsKeywordsInTheirColour_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("HTML") << "HTML.vbs";
    QTest::newRow("HTML document") << "HTML Document.vbs";
    QTest::newRow("BBCode") << "BBCode.vbs";
  }

  void previewShowsKeywordsInTheirColour() {
    QFETCH(QString, script);
    Driver driver(store_);
    ChooseShipped(driver, script);
    // One input covers a keyword, a comment holding reserved characters, a line break and double
    // spaces.
    driver.UseText("Dim a ' note <b>\nx  =  1");
    driver.ClickConvert();
    QVERIFY(driver.messages().empty());
    ResultWindow* result = driver.window().Result();
    QVERIFY(result);
    QCOMPARE(PreviewFormatOf(*result, "Dim").foreground().color(), QColor("#000080"));
    QCOMPARE(PreviewFormatOf(*result, "note").foreground().color(), QColor("#008000"));
    // The chosen font reaches the preview by the markup.
    const QString font = driver.Find<QComboBox>("cmbFont")->currentText();
    QVERIFY(PreviewFormatOf(*result, "Dim").fontFamilies().toStringList().contains(font));

    // Reserved characters show as themselves and runs of spaces keep their width.
    auto* preview = result->findChild<QTextBrowser*>("txtPreview");
    // Raw text keeps no-break spaces and line separators, which toPlainText() would turn into
    // plain spaces and newlines. Only the no-break spaces are then evened out, so a run may be
    // written with either kind but must keep its length.
    QString shown = preview->document()->toRawText();
    shown.replace(QChar::Nbsp, ' ');
    QVERIFY2(shown.contains("' note <b>" + QString(QChar::LineSeparator) + "x  =  1"), qPrintable(shown));
  }

  void previewDrawsTheSeparatorAcrossAndKeepsLongLinesWhole() {
    Driver driver(store_);
    ChooseShipped(driver, "HTML.vbs");
    // The declaration followed by a procedure calls for a separator, and the line of 400 letters
    // is wider than the preview.
    driver.UseText("Dim a\nSub Main()\n" + QString(400, 'x') + "\nEnd Sub");
    driver.ClickConvert();
    ResultWindow* result = driver.window().Result();
    QVERIFY(result && QTest::qWaitForWindowExposed(result));
    result->ShowPreview();
    auto* preview = result->findChild<QTextBrowser*>("txtPreview");
    // The layout may settle late, so this waits. A scroll range above zero shows that the long
    // line was not wrapped.
    QTRY_VERIFY(preview->horizontalScrollBar()->maximum() > 0);

    // Some row of the picture is drawn over most of its width: the separator.
    const QImage picture = preview->viewport()->grab().toImage();
    // Takes the pixel near the lower right corner as the background, so the text must stay short
    // enough to leave that corner blank.
    const QRgb paper = picture.pixel(picture.width() - 2, picture.height() - 2);
    bool ruled = false;
    for (int y = 0; y < picture.height() && !ruled; ++y) {
      int inked = 0;
      for (int x = 0; x < picture.width(); ++x) inked += picture.pixel(x, y) != paper;
      // More than eight tenths of the row must differ from the background: in a picture 600 pixels
      // wide, at least 481.
      ruled = inked > picture.width() * 8 / 10;
    }
    QVERIFY(ruled);
  }
};

CONVERTER_TEST_MAIN(ConversionFeedbackTest)
#include "conversion_feedback_test.moc"
