#pragma once
// Case mapping and case-insensitive comparison for all of Unicode (simple, length-preserving
// mappings per code point), with a fast path for ASCII.
#include "automation/Text.h"

namespace automation {

Text ToLower(TextView text);
Text ToUpper(TextView text);
// Lower-cases in place; the length never changes.
void LowerInPlace(Text& text);
// LowerInPlace, except that a code from 128 up never becomes one below 128 (the Kelvin sign stays
// as it is instead of becoming "k"): for text in which only A to Z may match their ASCII forms.
void LowerInPlaceKeepingAsciiApart(Text& text);

// Case folding of one code unit pair; `FoldCase` of a text keeps its length.
char32_t FoldCodePoint(char32_t cp);

bool EqualsNoCase(TextView a, TextView b);
// <0, 0, >0 comparing case-folded code points.
int CompareNoCase(TextView a, TextView b);
int CompareBinary(TextView a, TextView b);

// Position (from 0) of `needle` in `haystack` at or after `from`, ignoring case; npos when absent.
size_t FindNoCase(TextView haystack, TextView needle, size_t from = 0);
size_t FindLastNoCase(TextView haystack, TextView needle, size_t before = TextView::npos);

}  // namespace automation
