#include "FontList.h"

#include <fontconfig/fontconfig.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QSet>
#include <memory>

namespace {

// Every family name that an installed font carries, in any language.
QSet<QString> FontconfigFamilies() {
  QSet<QString> names;
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                            FcObjectSetDestroy);
  if (!pattern || !objects) return names;
  const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                      FcFontSetDestroy);
  if (!fonts) return names;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
      names.insert(QString::fromUtf8(reinterpret_cast<const char*>(family)));
  }
  return names;
}

// Qt names a family that two foundries ship "Family [foundry]".
QString WithoutFoundry(const QString& family) {
  const qsizetype open = family.lastIndexOf(" [");
  return open > 0 && family.endsWith(']') ? family.left(open) : family;
}

}  // namespace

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

// Qt's families, each once without its foundry, less the generic names that Qt adds itself
// ("Monospace", "Serif"): those that no installed font carries.
QStringList InstalledFamilies() {
  const QSet<QString> installed = FontconfigFamilies();
  QStringList families;
  QSet<QString> seen;
  for (const QString& listed : QFontDatabase::families()) {
    const QString family = WithoutFoundry(listed);
    if (seen.contains(family) || !installed.contains(family)) continue;
    seen.insert(family);
    families << family;
  }
  return families;
}

void FillFontList(QComboBox& list) {
  list.clear();
  for (const QString& family : InstalledFamilies()) AddSorted(list, family);
  // A filled list starts without a selection, as the stored position decides it.
  list.setCurrentIndex(-1);
  // The drop-down shows every name whole, however narrow the box.
  list.view()->setMinimumWidth(list.view()->sizeHintForColumn(0) + list.view()->verticalScrollBar()->sizeHint().width());
}

int FixedPitchPosition(const QComboBox& list) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The system font may be a generic name; the family it resolves to is the one listed.
  for (const QString& family : {QFontInfo(fixed).family(), fixed.family()}) {
    const int position = list.findText(WithoutFoundry(family), Qt::MatchFixedString);
    if (position >= 0) return position;
  }
  return -1;
}
