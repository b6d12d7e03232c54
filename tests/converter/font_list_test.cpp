// The font list: every family of the font database, in case-insensitive order, nothing selected.
#include <QComboBox>
#include <QFontDatabase>
#include <QTest>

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

  void listHoldsEveryFamilyAndNothingIsSelected() {
    QComboBox list;
    list.addItem("left over");
    FillFontList(list);
    QStringList expected = QFontDatabase::families();
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(Entries(list), expected);
    QCOMPARE(list.currentIndex(), -1);
  }
};

QTEST_MAIN(FontListTest)
#include "font_list_test.moc"
