#pragma once
// The per-user settings store: text values under application, section and key, kept in an INI
// file in the user's config folder (<config>/Codetint/<application>.ini).
#include <QString>

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text of `key`, or `fallback` when the key is absent.
  virtual QString Read(const QString& application, const QString& section, const QString& key,
                       const QString& fallback) const;
  // Stores `value` as the text of `key`, creating application, section and key as needed.
  virtual void Write(const QString& application, const QString& section, const QString& key,
                     const QString& value);
};
