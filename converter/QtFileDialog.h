#pragma once
// The desktop's file dialog behind OpenSave: QFileDialog, filled from the dialog record.
#include <QStringList>

#include "vindral/OpenSave.h"

class QtFileDialog : public vindral::FileDialogBackend {
 public:
  std::optional<vindral::FileDialogAnswer> Show(vindral::FileDialogKind kind,
                                                const vindral::OpenFileName& record) override;

  // Qt's name filters for the record's filter text: one "description (patterns)" per pair of
  // NUL-separated items. A text without NULs is one entry showing all of it; a missing or empty
  // text gives no entries.
  static QStringList NameFilters(const std::optional<automation::Text>& filter);
};
