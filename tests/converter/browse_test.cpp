// The Browse buttons through OpenSave and the Qt file dialog, answered as a user would.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "ConverterTestSupport.h"
#include "QtFileDialog.h"
#include "QtText.h"
#include "vindral/Library.h"
#include "vindral/OpenSave.h"

using namespace testing_converter;

namespace {

// Hands the next file dialog that opens to `answer`, which closes it. The dialog loads folders in
// the background and may ignore an answer given too early, so it is answered again until it
// closes; one that never closes is rejected, failing the test instead of hanging it.
void AnswerNextDialog(std::function<void(QFileDialog&)> answer) {
  struct State {
    bool bound = false;
    QPointer<QFileDialog> dialog;
    int answers = 0;
  };
  auto* poll = new QTimer(qApp);  // goes with the application if the test ends first
  auto state = std::make_shared<State>();
  QObject::connect(poll, &QTimer::timeout, [poll, state, answer = std::move(answer)] {
    if (!state->bound) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) state->dialog = dialog;
      }
      state->bound = state->dialog != nullptr;
      if (!state->bound) return;
    }
    if (!state->dialog || !state->dialog->isVisible()) {
      poll->stop();
      poll->deleteLater();
      return;
    }
    if (++state->answers > 200) {
      state->dialog->reject();
      return;
    }
    answer(*state->dialog);
  });
  poll->start(10);
}

// Types `path` into the dialog's name box and presses its Open button.
void Choose(QFileDialog& dialog, const QString& path) {
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  QVERIFY(name);
  name->setText(path);
  static_cast<QDialog&>(dialog).accept();
}

struct Seen {
  QString title;
  QStringList filters;
  QString selectedFilter;
  QString folder;
  bool saves = false;
};

Seen Record(const QFileDialog& dialog) {
  return {dialog.windowTitle(), dialog.nameFilters(), dialog.selectedNameFilter(), dialog.directory().absolutePath(),
          dialog.acceptMode() == QFileDialog::AcceptSave};
}

// Answers the next message box with `button`, keeping its text in `text`.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString& text) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, button, &text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    text = box->text();
    box->button(button)->click();
  });
  poll->start(10);
}

}  // namespace

class BrowseTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SettingsSandbox> sandbox_;
  QTemporaryDir scratch_;
  SettingsStore store_;

 private slots:
  void initTestCase() { vindral::SetFileDialogBackend(std::make_shared<QtFileDialog>()); }
  void cleanupTestCase() { vindral::SetFileDialogBackend(nullptr); }
  void init() { sandbox_ = std::make_unique<SettingsSandbox>(); }

  void inputRowTakesTheChosenFileAndACancelKeepsIt() {
    const QString source = scratch_.filePath("Form1.frm");
    WriteBytes(source, "Dim a\r\n");
    Driver driver(store_);
    driver.window().show();
    driver.UseFile("");

    Seen seen;
    AnswerNextDialog([&](QFileDialog& dialog) {
      seen = Record(dialog);
      Choose(dialog, source);
    });
    QTest::mouseClick(driver.Browse(0), Qt::LeftButton);
    QCOMPARE(driver.Path(0)->text(), source);
    QCOMPARE(seen.title, QString("Open file"));
    const QStringList expected = {
        "All VB files (*.frm;*.bas;*.cls;*.ctl;*.vb) (*.frm *.bas *.cls *.ctl *.vb)",
        "Form files (.frm) (*.frm)",
        "Basic files (.bas) (*.bas)",
        "Class files (.cls) (*.cls)",
        "User defined Control Files (.ctl) (*.ctl)",
        "Other VB-files (.vb) (*.vb)",
    };
    QCOMPARE(seen.filters, expected);
    QCOMPARE(seen.selectedFilter, QString("All VB files (*.frm;*.bas;*.cls;*.ctl;*.vb)"));  // shown as given
    QString libraryFolder = ToQString(vindral::LibraryFolder());
    libraryFolder.replace('\\', '/');
    QCOMPARE(seen.folder + "/", QDir(libraryFolder).absolutePath() + "/");

    // The next dialog starts where the chosen file lies; cancelling it changes nothing.
    AnswerNextDialog([&](QFileDialog& dialog) {
      seen = Record(dialog);
      dialog.reject();
    });
    QTest::mouseClick(driver.Browse(0), Qt::LeftButton);
    QCOMPARE(driver.Path(0)->text(), source);
    QCOMPARE(seen.folder, QDir(scratch_.path()).absolutePath());
    QVERIFY(!seen.saves);

    // A path whose folder does not exist starts where an empty one does.
    driver.Path(0)->setText(scratch_.filePath("gone/Form1.frm"));
    AnswerNextDialog([&](QFileDialog& dialog) {
      seen = Record(dialog);
      dialog.reject();
    });
    QTest::mouseClick(driver.Browse(0), Qt::LeftButton);
    QCOMPARE(seen.folder + "/", QDir(libraryFolder).absolutePath() + "/");
    QCOMPARE(driver.Path(0)->text(), scratch_.filePath("gone/Form1.frm"));
  }

  void outputRowTakesANewNameUnchanged() {
    Driver driver(store_);
    driver.window().show();
    driver.SaveTo("");
    const QString typed = scratch_.filePath("new page");

    Seen seen;
    AnswerNextDialog([&](QFileDialog& dialog) {
      seen = Record(dialog);
      Choose(dialog, typed);
    });
    QTest::mouseClick(driver.Browse(1), Qt::LeftButton);
    QCOMPARE(driver.Path(1)->text(), typed);  // no extension added, need not exist
    QCOMPARE(seen.filters, QStringList({"HTML-files (.htm) (*.htm)"}));
    QCOMPARE(seen.title, QString("Save file"));
    QVERIFY(seen.saves);

    AnswerNextDialog([](QFileDialog& dialog) { dialog.reject(); });
    QTest::mouseClick(driver.Browse(1), Qt::LeftButton);
    QCOMPARE(driver.Path(1)->text(), typed);
  }

  void outputRowAsksBeforeAnExistingFileIsReplaced() {
    const QString existing = scratch_.filePath("page.htm");
    WriteBytes(existing, "old");
    Driver driver(store_);
    driver.window().show();
    driver.SaveTo(scratch_.filePath("other.htm"));

    // Refused: the dialog stays open, and its cancel keeps the old path.
    QString question;
    int answers = 0;
    AnswerNextDialog([&](QFileDialog& dialog) {
      if (answers++ > 0 && question.isEmpty()) return;  // the question is still to come
      if (!question.isEmpty()) {
        dialog.reject();
        return;
      }
      AnswerNextMessageBox(QMessageBox::No, question);
      Choose(dialog, existing);
    });
    QTest::mouseClick(driver.Browse(1), Qt::LeftButton);
    QVERIFY2(question.contains("replace", Qt::CaseInsensitive), qPrintable(question));
    QCOMPARE(driver.Path(1)->text(), scratch_.filePath("other.htm"));

    // Confirmed: the path is taken; the file itself is written only by a conversion.
    question.clear();
    AnswerNextDialog([&](QFileDialog& dialog) {
      if (!question.isEmpty()) return;
      AnswerNextMessageBox(QMessageBox::Yes, question);
      Choose(dialog, existing);
    });
    QTest::mouseClick(driver.Browse(1), Qt::LeftButton);
    QCOMPARE(driver.Path(1)->text(), existing);
    QCOMPARE(ReadBytes(existing), QByteArray("old"));
  }

  void dialogReopensWithTheFilterChosenLast() {
    auto dialogs = automation::MakeRef<vindral::OpenSave>();
    const QChar nul(0);
    dialogs->SetFilter(ToText("Forms" + QString(nul) + "*.frm" + nul + "Modules" + nul + "*.bas"));
    const QString module = scratch_.filePath("Module1.bas");
    WriteBytes(module, "");
    AnswerNextDialog([&](QFileDialog& dialog) {
      dialog.selectNameFilter("Modules (*.bas)");
      Choose(dialog, module);
    });
    dialogs->OpenFile(0, u"Open");
    QCOMPARE(ToQString(dialogs->File()), module);

    Seen open;
    AnswerNextDialog([&](QFileDialog& dialog) {
      open = Record(dialog);
      dialog.reject();
    });
    dialogs->OpenFile(0, u"Open");
    QCOMPARE(open.selectedFilter, QString("Modules"));
    QCOMPARE(ToQString(dialogs->File()), QString());

    Seen save;
    AnswerNextDialog([&](QFileDialog& dialog) {
      save = Record(dialog);
      dialog.reject();
    });
    dialogs->SaveFile(0, u"Save");
    QCOMPARE(save.selectedFilter, QString("Forms"));
  }

  void filterTextsBecomeQtNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    const QChar nul(0);
    QTest::newRow("pairs") << QString("Text" + QString(nul) + "*.txt;*.log" + nul + "All" + nul + "*.*")
                           << QStringList({"Text (*.txt *.log)", "All (*.*)"});
    QTest::newRow("trailing zeros") << QString("Text" + QString(nul) + "*.txt" + nul + nul)
                                    << QStringList({"Text (*.txt)"});
    QTest::newRow("vertical bars are no separators") << QString("Text|*.txt")
                                                     << QStringList({"Text|*.txt (*)"});
    QTest::newRow("empty") << QString() << QStringList();
  }

  void filterTextsBecomeQtNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtFileDialog::NameFilters(ToText(filter)), expected);
  }
};

CONVERTER_TEST_MAIN(BrowseTest)
#include "browse_test.moc"
