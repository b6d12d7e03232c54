#include "FontList.h"

#include <QComboBox>
#include <QAbstractItemView>
#include <QFontDatabase>
#include <QScrollBar>

void AddSorted(QComboBox& list, const QString& name) {
  int low = 0;
  int high = list.count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (QString::compare(list.itemText(middle), name, Qt::CaseInsensitive) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  list.insertItem(low, name);
}

void FillFontList(QComboBox& list) {
  list.clear();
  for (const QString& family : QFontDatabase::families()) AddSorted(list, family);
  // A filled list starts without a selection, as the stored position decides it.
  list.setCurrentIndex(-1);
  // The drop-down shows every name whole, however narrow the box.
  list.view()->setMinimumWidth(list.view()->sizeHintForColumn(0) + list.view()->verticalScrollBar()->sizeHint().width());
}
