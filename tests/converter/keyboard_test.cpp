// The main window by keyboard: Tab leaves the text box, every control has its Alt letter, Enter
// converts, and the tab text keeps its selection shown when the focus moves on.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSet>

#include "ConverterTestSupport.h"

using namespace testing_converter;

namespace {

// The caption as shown: the mnemonic marker removed.
QString Shown(QString caption) { return caption.remove('&'); }

// Returns the letter after the first '&' in lower case, or a null QChar when there is no marker or
// nothing follows it: "&Line numbers" gives 'l', "Save &" gives null.
QChar Mnemonic(const QString& caption) {
  const qsizetype marker = caption.indexOf('&');
  return marker >= 0 && marker + 1 < caption.size() ? caption[marker + 1].toLower() : QChar();
}

}  // namespace

// Each test builds its own Driver over the shared store_, so a window is always gone before
// cleanup() drops the sandbox and the scratch folder. QtTest runs init() and cleanup() around
// every test function and around every row of a _data table.
class KeyboardTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SettingsSandbox> sandbox_;
  std::unique_ptr<QTemporaryDir> scratch_;
  SettingsStore store_;
  QString echoScript_;

  // A shown and active window with the echo script and typed text, converting into the form.
  void Prepare(Driver& driver) {
    // Script, text and output are set before the window is shown, so a test can press Convert
    // straight away and expect a result window.
    driver.ChooseScript(echoScript_);
    driver.UseText("Dim a");
    driver.ShowInForm();
    driver.window().show();
    driver.window().activateWindow();
    // Activation is up to the window system and arrives later. QApplication::focusWidget() stays
    // null until a window of the program is active, so the focus checks depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
  }

 private slots:
  void init() {
    sandbox_ = std::make_unique<SettingsSandbox>();
    scratch_ = std::make_unique<QTemporaryDir>();
    echoScript_ = scratch_->filePath("Echo.vbs");
    WriteBytes(echoScript_, kEchoScript);
  }

  void cleanup() {
    // Windows are closed while the sandbox still exists, because closing the main window writes
    // its settings. topLevelWidgets() returns a list of its own, so closing does not disturb the
    // loop.
    for (QWidget* window : QApplication::topLevelWidgets()) window->close();
    sandbox_.reset();
    scratch_.reset();
  }

  void tabMovesOutOfTheTextBoxBothWays() {
    Driver driver(store_);
    Prepare(driver);
    auto* data = driver.Find<QPlainTextEdit>("txtData");
    data->setFocus();
    // A QPlainTextEdit takes Tab as text by default. The unchanged "Dim a" below shows that the
    // key moved the focus and inserted nothing.
    QTest::keyClick(data, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != data);
    QCOMPARE(data->toPlainText(), QString("Dim a"));
    data->setFocus();
    QTest::keyClick(data, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != data);
    QCOMPARE(data->toPlainText(), QString("Dim a"));

    // Forward from the text box, Tab reaches every option.
    QSet<QString> reached;
    data->setFocus();
    // Each press goes to whatever holds the focus at that moment, so the loop walks the real tab
    // order. Thirty is only an upper bound: the order is a ring, and further presses add names the
    // set already holds.
    for (int press = 0; press < 30 && QApplication::focusWidget(); ++press) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached.insert(QApplication::focusWidget()->objectName());
    }
    for (const char* option : {"cmbFont", "cmbConversion", "txtTab", "chkProcSep", "cmdConvert"})
      QVERIFY2(reached.contains(option), option);
  }

  void pastedTextKeepsItsTabs() {
    Driver driver(store_);
    Prepare(driver);
    auto* data = driver.Find<QPlainTextEdit>("txtData");
    // Prepare() left "Dim a" in the box; clearing it makes the pasted text the whole content to
    // compare. Only the Tab key is kept out of the box, not tab characters that arrive as text.
    data->clear();
    QApplication::clipboard()->setText("If a Then\n\tb = 1\nEnd If");
    data->paste();
    QCOMPARE(data->toPlainText(), QString("If a Then\n\tb = 1\nEnd If"));
  }

  void everyControlHasItsOwnAltLetterOnItsCaption() {
    Driver driver(store_);
    const QList<QPair<const char*, QString>> captions = {
        {"optVBFile", "VB file:"},   {"cmdBrowse0", "Browse"},  {"optText", "Text:"},
        {"optSaveFile", "Save to:"}, {"cmdBrowse1", "Browse"},  {"optShowInForm", "Show result in form"},
        {"lblFont", "Font:"},        {"lblType", "Conversion:"}, {"lblTab", "Tab to:"},
        {"chkProcSep", "Procedure Seperator"}, {"chkLineNumbers", "Line numbers"},
        {"cmdConvert", "Convert"}, {"cmdExit", "Exit"},
    };
    // The letters are compared in lower case across the whole window, so the two "Browse" buttons
    // need different ones although their shown captions are equal.
    QSet<QChar> letters;
    for (const auto& [name, caption] : captions) {
      QObject* control = driver.window().findChild<QObject*>(name);
      QVERIFY2(control, name);
      // Labels and buttons share no base class with a text() method, so the caption is read
      // through the "text" property that both have.
      const QString text = control->property("text").toString();
      QCOMPARE(Shown(text), caption);
      const QChar letter = Mnemonic(text);
      QVERIFY2(!letter.isNull(), name);
      QVERIFY2(!letters.contains(letter), name);
      letters.insert(letter);
    }
    // A label's letter takes the focus to its list or box.
    for (const char* label : {"lblFont", "lblType", "lblTab"}) QVERIFY(driver.Find<QLabel>(label)->buddy());
  }

  // The order of the keys matters. Prepare() leaves typed text and the form selected, so V and S
  // come first to move away from them, and T and R then have something to change. They also
  // restore the choices that the final C needs to produce a result window.
  void altLettersSelectFocusAndConvert() {
    Driver driver(store_);
    Prepare(driver);
    QWidget* window = &driver.window();
    // A button's letter presses it as a click would, after a short press animation.
    QTest::keyClick(window, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(driver.Option("optVBFile")->isChecked());
    QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(driver.Option("optText")->isChecked());
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(driver.Option("optSaveFile")->isChecked());
    QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(driver.Option("optShowInForm")->isChecked());
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    // A label's letter hands the focus to its buddy at once, so this check and the next need no
    // waiting as the button presses do.
    QCOMPARE(QApplication::focusWidget(), driver.Find<QLineEdit>("txtTab"));
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), driver.Find<QComboBox>("cmbFont"));
    QTest::keyClick(window, Qt::Key_P, Qt::AltModifier);
    // The box starts checked, so a single press clears it.
    QTRY_COMPARE(driver.Find<QCheckBox>("chkProcSep")->checkState(), Qt::Unchecked);
    QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(driver.window().Result());
    QVERIFY(driver.messages().empty());
  }

  void enterConvertsFromAnyOneLineField_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("tab text") << "txtTab";
    QTest::newRow("font list") << "cmbFont";
    QTest::newRow("script list") << "cmbConversion";
    QTest::newRow("check box") << "chkProcSep";
    QTest::newRow("option button") << "optShowInForm";
  }

  void enterConvertsFromAnyOneLineField() {
    QFETCH(QString, control);
    Driver driver(store_);
    Prepare(driver);
    // Checked before the key is sent, so that a lost default button is reported as such and not as
    // a missing result window.
    QVERIFY(driver.Find<QPushButton>("cmdConvert")->isDefault());
    auto* widget = driver.window().findChild<QWidget*>(control);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Return);
    QVERIFY(driver.messages().empty());
    QVERIFY(driver.window().Result());
    QVERIFY(driver.window().Result()->Result().contains("Dim"));
  }

  void enterInTheTextBoxOrOnAnotherButtonDoesNotConvert() {
    Driver driver(store_);
    Prepare(driver);
    auto* data = driver.Find<QPlainTextEdit>("txtData");
    data->setFocus();
    // With the cursor at the end the new line follows the text, giving "Dim a\n"; at the start it
    // would give "\nDim a".
    data->moveCursor(QTextCursor::End);
    QTest::keyClick(data, Qt::Key_Return);
    QCOMPARE(data->toPlainText(), QString("Dim a\n"));
    QVERIFY(!driver.window().Result());

    auto* exit = driver.Find<QPushButton>("cmdExit");
    exit->setFocus();
    // Enter on a focused push button presses that button and not the default one, so the window
    // closes and no result appears.
    QTest::keyClick(exit, Qt::Key_Return);
    QVERIFY(!driver.window().isVisible());
    QVERIFY(!driver.window().Result());
  }

  void tabTextKeepsItsSelectionShownWithoutTheFocus() {
    Driver driver(store_);
    Prepare(driver);
    auto* tab = driver.Find<QLineEdit>("txtTab");
    const QString whole = tab->text();
    QCOMPARE(tab->selectedText(), whole);  // as start-up left it, after the window took the focus

    tab->setFocus();
    driver.Option("optText")->setFocus();
    QVERIFY(!tab->hasFocus());
    QCOMPARE(tab->selectedText(), whole);
    // Painted in the focused colours, also while the window is not the active one.
    const QPalette colours = tab->palette();
    // Qt paints with the Inactive colour group when the window is not the active one, so equal
    // entries in both groups keep the selection looking the same.
    QCOMPARE(colours.color(QPalette::Inactive, QPalette::Highlight), colours.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(colours.color(QPalette::Inactive, QPalette::HighlightedText),
             colours.color(QPalette::Active, QPalette::HighlightedText));
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output included below must be
// compiled in this same unit, after the class.
CONVERTER_TEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
