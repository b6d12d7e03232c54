// The font list: every installed family once, by its plain name, in case-insensitive order,
// nothing selected; the system's fixed-pitch family found in it.
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSet>
#include <QTest>

#include "ConverterTestSupport.h"

#include "FontList.h"

class FontListTest : public QObject {
  Q_OBJECT

 private:
  static QStringList Entries(const QComboBox& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) entries << list.itemText(i);
    return entries;
  }

 private slots:
  void namesAreSortedIgnoringCaseAndDuplicatesStay() {
    QComboBox list;
    for (const char* name : {"verdana", "Arial", "Courier New", "arial Black", "Courier New", "Zapf", "ARIAL"})
      AddSorted(list, name);
    QCOMPARE(Entries(list), QStringList({"Arial", "ARIAL", "arial Black", "Courier New", "Courier New", "verdana", "Zapf"}));
  }

  void listHoldsEachInstalledFamilyOnceByItsPlainName() {
    QComboBox list;
    list.addItem("left over");
    FillFontList(list);
    const QStringList entries = Entries(list);
    QVERIFY(!entries.isEmpty());
    QCOMPARE(list.currentIndex(), -1);
    QCOMPARE(QSet<QString>(entries.begin(), entries.end()).size(), entries.size());
    QStringList sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(entries, sorted);
    for (const QString& entry : entries) QVERIFY2(!entry.contains('['), qPrintable(entry));

    // Qt's list, with its foundry tags and generic names, holds every real family: each is
    // listed here once without its tag, and the generic ones are not.
    const QStringList generic = {"Monospace", "Sans Serif", "Serif"};
    for (QString family : QFontDatabase::families()) {
      family = family.left(family.indexOf(" ["));
      if (generic.contains(family)) {
        QVERIFY2(!entries.contains(family), qPrintable(family));
        continue;
      }
      QCOMPARE(entries.count(family), 1);
    }
  }

  void fixedPitchFamilyIsFoundInTheList() {
    QComboBox list;
    FillFontList(list);
    const int position = FixedPitchPosition(list);
    QVERIFY(position >= 0);
    QVERIFY(QFontInfo(QFont(list.itemText(position))).fixedPitch());

    QComboBox other;
    AddSorted(other, "No Such Family");
    QCOMPARE(FixedPitchPosition(other), -1);
  }
};

CONVERTER_TEST_MAIN(FontListTest)
#include "font_list_test.moc"
