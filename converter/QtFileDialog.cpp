#include "QtFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "QtText.h"

using vindral::FileDialogAnswer;
using vindral::FileDialogKind;
using vindral::OpenFileName;

namespace {

// "*.frm;*.bas" as Qt lists patterns.
QString QtPatterns(const QString& patterns) {
  QStringList list = patterns.split(';', Qt::SkipEmptyParts);
  for (QString& pattern : list) pattern = pattern.trimmed();
  list.removeAll(QString());
  return list.isEmpty() ? QStringLiteral("*") : list.join(' ');
}

QWidget* OwnerWindow(int32_t hwnd) {
  if (hwnd != 0) {
    if (QWidget* owner = QWidget::find(static_cast<WId>(static_cast<uint32_t>(hwnd)))) return owner->window();
  }
  return QApplication::activeWindow();
}

// The folder as this system writes paths, "\" standing for "/".
QString StartingFolder(const std::optional<automation::Text>& folder) {
  if (!folder) return QString();
  QString path = ToQString(*folder);
  path.replace('\\', '/');
  return path;
}

void ApplyFlags(QFileDialog& dialog, FileDialogKind kind, int32_t flags) {
  const bool multiple = flags & vindral::OFN_ALLOWMULTISELECT;
  if (kind == FileDialogKind::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & vindral::OFN_OVERWRITEPROMPT));
  } else if (multiple) {
    dialog.setFileMode(QFileDialog::ExistingFiles);
  } else {
    dialog.setFileMode(flags & vindral::OFN_FILEMUSTEXIST ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  dialog.setOption(QFileDialog::ReadOnly, flags & vindral::OFN_READONLY);
}

// One chosen file as its path; several as the folder and the names, each ended by a zero.
automation::Text AnswerText(const QStringList& files) {
  if (files.size() == 1) return ToText(QDir::toNativeSeparators(files.front()));
  QString answer = QDir::toNativeSeparators(QFileInfo(files.front()).absolutePath());
  for (const QString& file : files) answer += QChar(0) + QFileInfo(file).fileName();
  return ToText(answer);
}

// The position of the dialog's chosen filter, which it reports without its patterns when they
// are hidden; 0 when it is none of `filters`.
qsizetype PositionOf(const QStringList& filters, const QString& selected) {
  for (qsizetype i = 0; i < filters.size(); ++i) {
    const QString& filter = filters[i];
    if (filter == selected || filter.left(filter.lastIndexOf(" (")) == selected) return i + 1;
  }
  return 0;
}

}  // namespace

QStringList QtFileDialog::NameFilters(const std::optional<automation::Text>& filter) {
  if (!filter || filter->empty()) return {};
  const QString text = ToQString(*filter);
  if (!text.contains(QChar(0))) return {text + " (*)"};
  const QStringList items = text.split(QChar(0));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].isEmpty()) break;  // two zeros in a row end the list
    filters << items[i] + " (" + QtPatterns(items[i + 1]) + ")";
  }
  return filters;
}

std::optional<FileDialogAnswer> QtFileDialog::Show(FileDialogKind kind, const OpenFileName& record) {
  QPointer<QFileDialog> dialog = new QFileDialog(OwnerWindow(record.hwndOwner));
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setWindowTitle(record.lpstrTitle ? ToQString(*record.lpstrTitle) : QString());
  dialog->setDirectory(StartingFolder(record.lpstrInitialDir));
  // The descriptions show as they are; the patterns only filter.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = NameFilters(record.lpstrFilter);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    const int chosen = record.nFilterIndex >= 1 && record.nFilterIndex <= filters.size() ? record.nFilterIndex : 1;
    dialog->selectNameFilter(filters[chosen - 1]);
  }
  ApplyFlags(*dialog, kind, record.Flags);
  dialog->setWindowModality(Qt::WindowModal);

  const bool confirmed = dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty();
  std::optional<FileDialogAnswer> answer;
  if (confirmed) {
    const QStringList files = dialog->selectedFiles();
    const qsizetype filter = PositionOf(filters, dialog->selectedNameFilter());
    answer = FileDialogAnswer{AnswerText(files), filter > 0 ? static_cast<int32_t>(filter) : 1};
    // As the platform's dialog, the working folder follows the choice unless told otherwise.
    if (!(record.Flags & vindral::OFN_NOCHANGEDIR)) QDir::setCurrent(QFileInfo(files.front()).absolutePath());
  }
  delete dialog.data();
  return answer;
}
