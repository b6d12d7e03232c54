#pragma once
// The installed font families for the font drop-down list.
#include <QStringList>

class QComboBox;

// Adds `name` to `list` at its place in case-insensitive alphabetical order, after equal names,
// as a sorted list control keeps its entries.
void AddSorted(QComboBox& list, const QString& name);

// The family names of the fonts installed on this machine, each once: no foundry in brackets,
// none of the generic names ("Monospace", "Serif") that match a font without being one.
QStringList InstalledFamilies();

// Empties `list` and adds every installed family, sorted, leaving nothing selected.
void FillFontList(QComboBox& list);

// The position in `list` of the system's fixed-pitch family, or -1 when it is not listed.
int FixedPitchPosition(const QComboBox& list);
