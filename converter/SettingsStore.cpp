#include "SettingsStore.h"

#include <QSettings>

namespace {

constexpr const char* kOrganization = "Codetint";

}  // namespace

QString SettingsStore::Read(const QString& application, const QString& section, const QString& key,
                            const QString& fallback) const {
  QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganization, application);
  store.beginGroup(section);
  const QVariant value = store.value(key);
  return value.isValid() ? value.toString() : fallback;
}

void SettingsStore::Write(const QString& application, const QString& section, const QString& key,
                          const QString& value) {
  QSettings store(QSettings::IniFormat, QSettings::UserScope, kOrganization, application);
  store.beginGroup(section);
  store.setValue(key, value);
  store.endGroup();
  store.sync();
}
