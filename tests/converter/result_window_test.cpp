// The result window: a text box covering it at every size, unwrapped lines, copying the whole result.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "ConverterTestSupport.h"

#include "ResultWindow.h"

class ResultWindowTest : public QObject {
  Q_OBJECT

 private:
  static QPlainTextEdit* TextBox(ResultWindow& window) { return window.findChild<QPlainTextEdit*>("txtResult"); }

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
    QTRY_COMPARE(window.size(), size);
    QCOMPARE(TextBox(window)->geometry(), window.rect());

    window.showMinimized();
    window.showNormal();
    QTRY_COMPARE(TextBox(window)->geometry(), window.rect());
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

    QTest::keySequence(box, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), document);

    // With a selection the shortcut copies just that, as in any text box.
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    QTest::keySequence(box, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString("Dim"));

    window.CopyAll();
    QCOMPARE(QApplication::clipboard()->text(), document);
  }

  void copyAfterAnEditCopiesTheEditedText() {
    ResultWindow window;
    window.SetResult("a\r\nb");
    QTextCursor cursor = TextBox(window)->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("c");
    window.CopyAll();
    QCOMPARE(QApplication::clipboard()->text(), QString("a\r\nbc"));
  }
};

CONVERTER_TEST_MAIN(ResultWindowTest)
#include "result_window_test.moc"
