// Dropping on the main window: a VB file becomes the input file, text goes into "Text:", other
// files are refused and change nothing.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "ConverterTestSupport.h"

using namespace testing_converter;

namespace {

// Drags `data` over `target` and drops it there; whether the drop was taken.
bool DragAndDrop(QWidget* target, const QMimeData& data) {
  const QPoint centre = target->rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // As in a real drag, a target that refuses the enter event never gets the drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

}  // namespace

// Every test function and data row gets a new settings folder, so the path and tab fields start
// from their defaults, on which the expected values rely.
class DropTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SettingsSandbox> sandbox_;
  QTemporaryDir scratch_;
  SettingsStore store_;

 private slots:
  void init() { sandbox_ = std::make_unique<SettingsSandbox>(); }
  void cleanup() { sandbox_.reset(); }

  void droppedFileChoosesItAsTheInput_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("taken");
    QTest::newRow("form on the window") << "Form1.frm" << "frmConvert" << true;
    QTest::newRow("module on the text box") << "Module1.bas" << "txtData" << true;
    QTest::newRow("class on the tab text") << "Class1.cls" << "txtTab" << true;
    QTest::newRow("text file") << "notes.txt" << "frmConvert" << false;
    QTest::newRow("capital extension, as copied from Windows") << "Form1.FRM" << "frmConvert" << true;
  }

  void droppedFileChoosesItAsTheInput() {
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(bool, taken);
    const QString path = scratch_.filePath(name);
    WriteBytes(path, "Dim a\r\n");
    Driver driver(store_);
    // Starting in text mode makes both outcomes visible: a file that is taken must switch to
    // optVBFile, and a refused one must leave the mode and the typed text alone.
    driver.UseText("typed");
    QWidget* widget = target == "frmConvert" ? &driver.window() : driver.window().findChild<QWidget*>(target);
    // A text box is covered by its viewport, which is the widget that receives a user's drop.
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) widget = box->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(QUrl::fromLocalFile(path).toString());  // as file managers offer it too

    QCOMPARE(DragAndDrop(widget, data), taken);
    QCOMPARE(driver.Option("optVBFile")->isChecked(), taken);
    QCOMPARE(driver.Path(0)->text(), taken ? path : QString());
    QCOMPARE(driver.Path(0)->isEnabled(), taken);
    // If the address offered as text had been inserted, it would show here, or in the tab field
    // checked next.
    QCOMPARE(driver.Find<QPlainTextEdit>("txtData")->toPlainText(), QString("typed"));
    QCOMPARE(driver.Find<QLineEdit>("txtTab")->text(), QString(4, QChar(0xA0)));
  }

  void droppedTextGoesIntoTheTextBoxAtTheCursor() {
    Driver driver(store_);
    // Starts in file mode, so the dropped text has to switch the input to optText and enable the
    // box.
    driver.UseFile(scratch_.filePath("Form1.frm"));
    auto* data = driver.Find<QPlainTextEdit>("txtData");
    data->setPlainText("Dim a\n");
    // setPlainText leaves the cursor at the start; without this move the dropped text would land
    // ahead of "Dim a".
    data->moveCursor(QTextCursor::End);
    QMimeData text;
    text.setText("Sub B()\n\tC\nEnd Sub");
    // The drop lands on the window, not on the box, and must still reach the box's cursor.
    QVERIFY(DragAndDrop(&driver.window(), text));
    QVERIFY(driver.Option("optText")->isChecked());
    QVERIFY(data->isEnabled());
    QCOMPARE(data->toPlainText(), QString("Dim a\nSub B()\n\tC\nEnd Sub"));
  }
};

CONVERTER_TEST_MAIN(DropTest)
#include "drop_test.moc"
