// The result window: tabs covering it at every size, unwrapped lines, copying the whole result
// (as HTML too for an HTML result), Escape, and its place kept between runs.
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTextBrowser>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "ConverterTestSupport.h"

#include "ResultWindow.h"

// Drives ResultWindow through its child widgets and checks the display, the clipboard and the
// stored geometry. Each test builds its own window, but the clipboard belongs to the whole
// application and keeps its content from one test to the next. Sizes, focus and key input need a
// window on the screen, so those tests show it and wait for it before going on.
class ResultWindowTest : public QObject {
  Q_OBJECT

 private:
  // The object name and the widget type must both match, or findChild gives null; the tests use
  // the pointer without a check.
  static QPlainTextEdit* TextBox(ResultWindow& window) { return window.findChild<QPlainTextEdit*>("txtResult"); }
  static QTabWidget* Tabs(ResultWindow& window) { return window.findChild<QTabWidget*>("tabResult"); }

 private slots:
  void firstShownAtItsSizeWithAnUnwrappedTextBox() {
    ResultWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QString("Result"));
    QCOMPARE(window.size(), QSize(517, 438));
    QPlainTextEdit* box = TextBox(window);
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(QFontInfo(box->font()).fixedPitch());
    QTabWidget* tabs = Tabs(window);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("&Markup"));
    QCOMPARE(tabs->tabText(1), QString("&Preview"));
    QCOMPARE(tabs->currentWidget(), box);

    // One line of 2000 characters is far wider than the 517 pixel window. A wrapped line would
    // still count as one block, so the scroll range is what shows that nothing wrapped.
    window.SetResult(QString(2000, 'x'));
    QCOMPARE(box->document()->blockCount(), 1);
    QVERIFY(box->horizontalScrollBar()->maximum() > 0);
  }

  void textBoxCoversTheClientAreaAtEverySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(900, 700);
    QTest::newRow("smaller") << QSize(160, 120);
    QTest::newRow("wide and flat") << QSize(1200, 90);
  }

  void textBoxCoversTheClientAreaAtEverySize() {
    QFETCH(QSize, size);
    ResultWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(size);
    // The window system may apply a resize later, so the size is polled before the geometry that
    // depends on it is compared.
    QTRY_COMPARE(window.size(), size);
    QCOMPARE(Tabs(window)->geometry(), window.rect());
    QCOMPARE(TextBox(window)->size(), Tabs(window)->currentWidget()->size());

    // Restoring from the minimized state is a second way to a new layout; the tabs must cover the
    // window again afterwards.
    window.showMinimized();
    window.showNormal();
    QTRY_COMPARE(Tabs(window)->geometry(), window.rect());
  }

  void secondResultReplacesTheFirst() {
    ResultWindow window;
    window.SetResult("first\r\n");
    window.SetResult("second");
    QCOMPARE(window.Result(), QString("second"));
    QCOMPARE(TextBox(window)->toPlainText(), QString("second"));
  }

  void copyPutsTheExactDocumentOnTheClipboard() {
    ResultWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Line ends and no-break spaces are what the text box would lose when asked for its text.
    const QString document = QString("<b>Dim</b>\r\n") + QChar(0xA0) + QChar(0xA0) + "x\r\n";
    window.SetResult(document);
    QPlainTextEdit* box = TextBox(window);
    box->setFocus();

    // Nothing is selected yet, so the shortcut has to copy the whole document, with its CR LF and
    // no-break spaces.
    QTest::keySequence(box, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), document);

    // With a selection the shortcut copies just that, as in any text box.
    QTextCursor cursor = box->textCursor();
    // The tag <b> fills positions 0 to 2, so an anchor at 3 and a cursor at 6 select exactly
    // "Dim".
    cursor.setPosition(3);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    QTest::keySequence(box, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString("Dim"));

    // The selection is still set here, and CopyAll must ignore it.
    window.CopyAll();
    QCOMPARE(QApplication::clipboard()->text(), document);
  }

  void copyOffersHtmlOnlyForAnHtmlResult_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("html");
    // The no-break space makes the two clipboard formats differ: the plain text keeps the
    // character, the HTML has &#160; in its place.
    QTest::newRow("HTML") << QString("<span style=\"color:#000080\">Dim</span>") + QChar(0xA0) + "a<br>\r\n" << true;
    QTest::newRow("BBCode") << QString("[color=#000080]Dim[/color] a\r\n") << false;
  }

  void copyOffersHtmlOnlyForAnHtmlResult() {
    QFETCH(QString, document);
    QFETCH(bool, html);
    ResultWindow window;
    window.SetResult(document);
    // Without this, the checks could pass on content that an earlier test left behind.
    QApplication::clipboard()->clear();
    QTest::mouseClick(window.findChild<QPushButton*>("cmdCopy"), Qt::LeftButton);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), document);
    QCOMPARE(data->hasHtml(), html);
    if (html) {
      // The same document, with the characters outside ASCII as references.
      QCOMPARE(data->html(), QString("<span style=\"color:#000080\">Dim</span>&#160;a<br>\r\n"));
    }
  }

  void ctrlCInThePreviewCopiesTheWholeResult() {
    ResultWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.SetResult("<b>Dim</b> a");
    // The preview's tab has to be in front before its text box can take the focus and the key
    // press.
    window.ShowPreview();
    auto* preview = window.findChild<QTextBrowser*>("txtPreview");
    preview->setFocus();
    QTest::keySequence(preview, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString("<b>Dim</b> a"));
    QVERIFY(QApplication::clipboard()->mimeData()->hasHtml());
  }

  void contextMenusOfBothTabsOfferCopyAll() {
    ResultWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.SetResult("<b>Dim</b> a");
    for (const char* name : {"txtResult", "txtPreview"}) {
      auto* box = window.findChild<QWidget*>(name);
      QApplication::clipboard()->clear();
      // Emitting the signal stands in for a right click. The emit has to return for the test to go
      // on, so the handler must not wait until the menu is closed.
      emit box->customContextMenuRequested(QPoint(5, 5));
      QMenu* menu = nullptr;
      // The assignment is evaluated again at each poll, so `menu` holds the popup once the check
      // succeeds. The extra parentheses mark the assignment as intended.
      QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
      auto* copyAll = menu->findChild<QAction*>("actionCopyAll");
      QVERIFY2(copyAll, name);
      copyAll->trigger();
      // An open menu would still be the active popup in the next round and be taken for the other
      // box's menu.
      menu->close();
      QCOMPARE(QApplication::clipboard()->text(), QString("<b>Dim</b> a"));
      QVERIFY(QApplication::clipboard()->mimeData()->hasHtml());
    }
  }

  void escapeClosesTheWindow() {
    // QPointer turns null when its object is destroyed, so the last check asks for a deleted
    // window, not just a hidden one. This is also why the window is made with new.
    QPointer<ResultWindow> window = new ResultWindow;
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(TextBox(*window), Qt::Key_Escape);
    QTRY_VERIFY(!window);
  }

  void placeAndSizeAreKeptInTheStore() {
    // Declared before the store, so it is in place when the store is built and is destroyed after
    // it.
    testing_converter::SettingsSandbox sandbox;
    SettingsStore store;
    {
      auto* window = new ResultWindow(&store);
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QCOMPARE(window->size(), QSize(517, 438));
      window->resize(640, 320);
      QTRY_COMPARE(window->size(), QSize(640, 320));
      // The geometry must be in the store by the time close() returns, because it is read right
      // after.
      window->close();
    }
    QVERIFY(!store.Read("Convert", "Result", "Geometry", "").isEmpty());
    // Getting the fallback back shows that the result window wrote nothing under the section
    // "Options".
    QCOMPARE(store.Read("Convert", "Options", "Geometry", "absent"), QString("absent"));
    ResultWindow again(&store);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), QSize(640, 320));
  }

  void copyAfterAnEditCopiesTheEditedText() {
    ResultWindow window;
    window.SetResult("a\r\nb");
    QTextCursor cursor = TextBox(window)->textCursor();
    // The text box holds blocks, not CR LF pairs. After the edit the copied text must still have
    // CR LF between the lines: "a\r\nb" with c typed at the end gives "a\r\nbc".
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("c");
    window.CopyAll();
    QCOMPARE(QApplication::clipboard()->text(), QString("a\r\nbc"));
  }
};

CONVERTER_TEST_MAIN(ResultWindowTest)
#include "result_window_test.moc"
