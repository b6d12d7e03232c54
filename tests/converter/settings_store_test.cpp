// The settings store keeps every text exactly, per application, section and key.
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ConverterTestSupport.h"

#include "SettingsStore.h"

// Writes texts through SettingsStore and expects them back unchanged. Qt Test runs initTestCase
// before the other tests; it sends user INI settings to a temporary folder that lives as long as
// the test object. The path has to be set first, as it affects only QSettings objects created
// afterwards.
class SettingsStoreTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

 private slots:
  void initTestCase() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path()); }

  void absentKeyGivesTheFallback() {
    SettingsStore store;
    QCOMPARE(store.Read("Convert", "Options", "Missing", "0"), QString("0"));
    // The same key in another section must not answer for "Options".
    store.Write("Convert", "Other", "Missing", "there");
    QCOMPARE(store.Read("Convert", "Options", "Missing", "False"), QString("False"));
  }

  void qtsOwnSettingsStayInTheTestsHome() {
    // Qt's file dialog keeps its history in QtProject.conf of the user's configuration.
    QSettings qtProject(QSettings::UserScope, "QtProject");
    // The added slash keeps a folder whose name merely begins alike from matching.
    QVERIFY2(qtProject.fileName().startsWith(QDir::homePath() + "/"), qPrintable(qtProject.fileName()));
    QVERIFY2(QDir::homePath().startsWith(QDir::tempPath() + "/"), qPrintable(QDir::homePath()));
  }

  void textsComeBackUnchanged_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("no-break spaces") << QString(4, QChar(0xA0));
    QTest::newRow("outer spaces") << QString("  C:\\src\\Form1.frm  ");
    QTest::newRow("INI syntax") << QString("a=b;c #d [e] \"f\"");
    // QSettings gives a leading @ a meaning of its own in INI files.
    QTest::newRow("Qt's own markers") << QString("@Variant(x)");
    QTest::newRow("a list") << QString("a, b, c");
    QTest::newRow("tab and non-Latin") << QString("\t\u0416\u4E2D");
    // A stored empty text must not be taken for an absent key.
    QTest::newRow("empty") << QString();
  }

  void textsComeBackUnchanged() {
    QFETCH(QString, value);
    {
      // The writer is destroyed before the reader is built, so the value cannot come from the
      // writer object.
      SettingsStore writer;
      writer.Write("Convert", "Options", "Value", value);
    }
    SettingsStore reader;
    QCOMPARE(reader.Read("Convert", "Options", "Value", "fallback"), value);
  }
};

CONVERTER_TEST_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
