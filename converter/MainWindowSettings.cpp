// The main window's control states kept in the settings store from one run to the next.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "FontList.h"
#include "MainWindow.h"
#include "QtText.h"
#include "SettingsStore.h"
#include "automation/Variant.h"

namespace {

constexpr const char* kApplication = "Convert";
constexpr const char* kSection = "Options";

// Numbers and booleans are read with the automation conversions, so "12", " 12 " and "1e1"
// read as numbers and "true", "FALSE" and "-1" as booleans; anything else fails the key.
int16_t ToInteger(const QString& text) { return automation::Variant(ToText(text)).ToInteger(); }
bool ToBoolean(const QString& text) { return automation::Variant(ToText(text)).ToBool(); }
QString BooleanText(bool value) { return value ? "True" : "False"; }

// The stored check box values: 0 unchecked, 1 checked, 2 greyed.
constexpr Qt::CheckState kCheckStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};

int StoredCheckState(Qt::CheckState state) {
  return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

// Restores one key; a failure leaves its control as it was.
template <class Restore>
void RestoreKey(Restore restore) {
  try {
    restore();
  } catch (...) {
  }
}

}  // namespace

void MainWindow::RestoreSettings() {
  const auto read = [this](const char* key, const QString& fallback) {
    return store_.Read(kApplication, kSection, key, fallback);
  };
  // A first run starts with the system's fixed-pitch family, as code is read in one.
  RestoreKey([&] {
    const int fixedPitch = FixedPitchPosition(*cmbFont_);
    const int16_t position = ToInteger(read("FontIndex", QString::number(fixedPitch >= 0 ? fixedPitch : 0)));
    // The list refuses a position it does not have and is then left without a selection.
    cmbFont_->setCurrentIndex(position >= 0 && position < cmbFont_->count() ? position : -1);
  });
  RestoreKey([&] {
    const int16_t state = ToInteger(read("Procedure", "1"));
    if (state < 0 || state > 2) return;
    chkProcSep_->setCheckState(kCheckStates[state]);
  });
  RestoreKey([&] { chkLineNumbers_->setChecked(ToBoolean(read("LineNumbers", BooleanText(false)))); });
  RestoreKey([&] { txtFile_[0]->setText(read("VBFile", "")); });
  RestoreKey([&] { txtFile_[1]->setText(read("HTMLFile", "")); });
  RestoreKey([&] { txtTab_->setText(read("Tab", QString(4, QChar(0xA0)))); });
  RestoreKey([&] {
    if (ToBoolean(read("SaveToFile", BooleanText(false)))) optSaveFile_->setChecked(true);
  });
  RestoreKey([&] {
    if (ToBoolean(read("OpenFile", BooleanText(false)))) optVBFile_->setChecked(true);
  });
  RestoreKey([&] { RestoreScript(); });
}

void MainWindow::RestoreScript() {
  // The chosen script, when it is still in the list; otherwise the first one stays selected. A
  // first run takes the HTML fragment, the markup most users are after.
  const int position = cmbConversion_->findText(store_.Read(kApplication, kSection, "Conversion", "HTML.vbs"),
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (position >= 0) cmbConversion_->setCurrentIndex(position);
}

void MainWindow::SaveSettings() {
  const auto write = [this](const char* key, const QString& value) {
    store_.Write(kApplication, kSection, key, value);
  };
  write("FontIndex", QString::number(cmbFont_->currentIndex()));
  write("Procedure", QString::number(StoredCheckState(chkProcSep_->checkState())));
  write("LineNumbers", BooleanText(chkLineNumbers_->isChecked()));
  write("VBFile", txtFile_[0]->text());
  write("HTMLFile", txtFile_[1]->text());
  write("Tab", txtTab_->text());
  write("SaveToFile", BooleanText(optSaveFile_->isChecked()));
  write("OpenFile", BooleanText(optVBFile_->isChecked()));
  write("Conversion", cmbConversion_->currentText());
}
