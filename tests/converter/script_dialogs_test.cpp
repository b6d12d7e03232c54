// MsgBox and InputBox of scripts as Qt dialogs: the button sets, the answers, a cancel.
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "ConverterTestSupport.h"
#include "QtScriptDialogs.h"
#include "QtText.h"
#include "vindral/Library.h"

using namespace testing_converter;

namespace {

// Hands the next modal dialog of type `Dialog` to `answer`, which closes it.
template <class Dialog>
void AnswerNext(std::function<void(Dialog&)> answer) {
  // Must be called before the dialog is opened, since MsgBox and InputBox return only once it is
  // closed; the timer then fires in the dialog's own event loop. With the application as parent, a
  // timer that never meets its dialog is still freed in the end.
  auto* poll = new QTimer(qApp);
  // The callback outlives this function, so it holds the pointer and `answer` by value. What
  // `answer` itself captures by reference must live until the dialog has closed.
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // No modal dialog yet, one of another type or one not yet visible: try again at the next tick,
    // 10 ms later.
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before answering, so that events handled during the answer cannot start a second
    // one. Deletion is put off because the timer is still emitting the signal that runs this
    // lambda.
    poll->stop();
    poll->deleteLater();
    answer(*dialog);
  });
  poll->start(10);
}

// Sorted by value, so the comparison does not depend on the order in which the box lists its
// buttons. The expected list is sorted the same way.
QList<QMessageBox::StandardButton> ButtonsOf(const QMessageBox& box) {
  QList<QMessageBox::StandardButton> buttons;
  for (QAbstractButton* button : box.buttons()) buttons << box.standardButton(button);
  std::sort(buttons.begin(), buttons.end());
  return buttons;
}

}  // namespace

class ScriptDialogsTest : public QObject {
  Q_OBJECT

 private:
  QtScriptDialogs dialogs_;

 private slots:
  void msgBoxShowsTheButtonSetAndAnswersTheButtonPressed_data() {
    using B = QMessageBox;
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QList<B::StandardButton>>("shown");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::newRow("vbOKOnly") << 0 << QList<B::StandardButton>{B::Ok} << int(B::Ok) << int(B::Ok) << 1 << int(B::NoIcon);
    // 4 asks for Yes and No, 256 makes the second button the default and 32 picks the question
    // icon. Yes is pressed though No is the default, so the answer 6 must come from the button
    // pressed.
    QTest::newRow("vbYesNo + vbDefaultButton2 + vbQuestion")
        << (4 + 256 + 32) << QList<B::StandardButton>{B::Yes, B::No} << int(B::No) << int(B::Yes) << 6 << int(B::Question);
    // With no default button in the sum, the first one, Yes, is the default.
    QTest::newRow("vbYesNoCancel + vbCritical")
        << (3 + 16) << QList<B::StandardButton>{B::Yes, B::No, B::Cancel} << int(B::Yes) << int(B::No) << 7 << int(B::Critical);
    QTest::newRow("vbAbortRetryIgnore + vbDefaultButton3")
        << (2 + 512) << QList<B::StandardButton>{B::Abort, B::Retry, B::Ignore} << int(B::Ignore) << int(B::Retry) << 4
        << int(B::NoIcon);
    QTest::newRow("vbRetryCancel + vbExclamation")
        << (5 + 48) << QList<B::StandardButton>{B::Retry, B::Cancel} << int(B::Retry) << int(B::Cancel) << 2 << int(B::Warning);
  }

  void msgBoxShowsTheButtonSetAndAnswersTheButtonPressed() {
    QFETCH(int, buttons);
    QFETCH(QList<QMessageBox::StandardButton>, shown);
    QFETCH(int, defaultButton);
    QFETCH(int, press);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QList<QMessageBox::StandardButton> seen;
    // No row expects -1, so a callback that never ran cannot pass for a right answer.
    int seenDefault = -1;
    int seenIcon = -1;
    QString title;
    // The properties are read before the click, which ends the dialog.
    AnswerNext<QMessageBox>([&](QMessageBox& box) {
      seen = ButtonsOf(box);
      seenDefault = box.standardButton(box.defaultButton());
      seenIcon = box.icon();
      title = box.windowTitle();
      box.button(QMessageBox::StandardButton(press))->click();
    });
    QCOMPARE(dialogs_.MsgBox(u"Go on?", buttons, u"Check"), answer);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(seen, shown);
    QCOMPARE(seenDefault, defaultButton);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(title, QString("Check"));
  }

  void msgBoxClosedWithEscapeAnswersCancel() {
    AnswerNext<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    // Button set 1 has a Cancel button, which Escape stands for; its answer is 2, as in the
    // vbRetryCancel row.
    QCOMPARE(dialogs_.MsgBox(u"Go on?", 1, u""), 2);
  }

  void inputBoxGivesTheTypedTextOrNothing() {
    QString label;
    AnswerNext<QInputDialog>([&](QInputDialog& dialog) {
      label = dialog.labelText();
      QCOMPARE(dialog.textValue(), QString("default"));
      dialog.setTextValue("typed");
      dialog.accept();
    });
    QCOMPARE(dialogs_.InputBox(u"Name?", u"", u"default"), std::optional<automation::Text>(u"typed"));
    QCOMPARE(label, QString("Name?"));

    AnswerNext<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    // A cancelled box gives an optional without a value, which differs from an empty text that was
    // accepted.
    QVERIFY(!dialogs_.InputBox(u"Name?", u"", u"default").has_value());
  }

  void conversionScriptsReachTheDialogs() {
    // This setting is global to the library, so the script that the driver runs later finds these
    // dialogs.
    vindral::SetScriptUserInterface(std::make_shared<QtScriptDialogs>());
    SettingsSandbox sandbox;
    SettingsStore store;
    QTemporaryDir scratch;
    const QString script = scratch.filePath("Asking.vbs");
    // Set 4 is Yes and No, and 7 is the answer for No. Only then does the script set CodeEndDoc,
    // so "[no]" at the end of the result shows that the answer got back to the script.
    WriteBytes(script, QByteArray(kEchoScript) + "If MsgBox(\"Fragment?\", 4, \"Asking\") = 7 Then Convert.CodeEndDoc = \"[no]\"\r\n");
    Driver driver(store);
    driver.ChooseScript(script);
    driver.UseText("x");
    QString asked;
    AnswerNext<QMessageBox>([&](QMessageBox& box) {
      asked = box.text();
      box.button(QMessageBox::No)->click();
    });
    driver.ClickConvert();
    // Reset before the checks: a failing QVERIFY returns at once and would leave the dialogs set
    // for whatever runs next.
    vindral::SetScriptUserInterface(nullptr);
    QCOMPARE(asked, QString("Fragment?"));
    QVERIFY(driver.window().Result());
    QVERIFY2(driver.window().Result()->Result().endsWith("[no]"), qPrintable(driver.window().Result()->Result()));
  }
};

CONVERTER_TEST_MAIN(ScriptDialogsTest)
#include "script_dialogs_test.moc"
