#pragma once
// The installed font families for the font drop-down list.
#include <QStringList>

class QComboBox;

// Adds `name` to `list` at its place in case-insensitive alphabetical order, after equal names,
// as a sorted list control keeps its entries.
void AddSorted(QComboBox& list, const QString& name);

// Empties `list` and adds every family of the font database, sorted, leaving nothing selected.
void FillFontList(QComboBox& list);
