#include "automation/TextCase.h"

#include <unicode/uchar.h>

namespace automation {

namespace {

inline bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Applies a per-code-point mapping; a mapping that would change the UTF-16 length is not applied,
// so positions in the text stay valid.
template <class Map>
void MapInPlace(Text& text, Map map) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      text[i] = map.ascii(c);
      continue;
    }
    if (IsHigh(c) && i + 1 < n && IsLow(text[i + 1])) {
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      char32_t m = map.full(cp);
      if (m >= 0x10000) {
        m -= 0x10000;
        text[i] = static_cast<char16_t>(0xD800 + (m >> 10));
        text[i + 1] = static_cast<char16_t>(0xDC00 + (m & 0x3FF));
      }
      ++i;
      continue;
    }
    char32_t m = map.full(c);
    if (m < 0x10000) text[i] = static_cast<char16_t>(m);
  }
}

struct Lower {
  static char16_t ascii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }
  static char32_t full(char32_t cp) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))); }
};
struct LowerKeepingAsciiApart {
  static char16_t ascii(char16_t c) { return Lower::ascii(c); }
  static char32_t full(char32_t cp) {
    const char32_t lower = Lower::full(cp);
    return lower < 0x80 ? cp : lower;
  }
};
struct Upper {
  static char16_t ascii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }
  static char32_t full(char32_t cp) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp))); }
};

// Reads the code point at `i` and advances past it.
inline char32_t NextCodePoint(TextView s, size_t& i) {
  char16_t c = s[i++];
  if (IsHigh(c) && i < s.size() && IsLow(s[i])) return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
  return c;
}

inline char32_t Fold(char32_t cp) {
  if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? cp + 32 : cp;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

// Case-insensitive match of `needle` at `pos` of `hay`.
bool MatchesAt(TextView hay, size_t pos, TextView needle) {
  size_t i = pos, j = 0;
  while (j < needle.size()) {
    if (i >= hay.size()) return false;
    char16_t a = hay[i], b = needle[j];
    if (a == b && !IsHigh(a)) {
      ++i, ++j;
      continue;
    }
    if (a < 0x80 && b < 0x80) {
      if (Fold(a) != Fold(b)) return false;
      ++i, ++j;
      continue;
    }
    if (Fold(NextCodePoint(hay, i)) != Fold(NextCodePoint(needle, j))) return false;
  }
  return true;
}

}  // namespace

void LowerInPlace(Text& text) { MapInPlace(text, Lower{}); }

void LowerInPlaceKeepingAsciiApart(Text& text) { MapInPlace(text, LowerKeepingAsciiApart{}); }

Text ToLower(TextView text) {
  Text out(text);
  MapInPlace(out, Lower{});
  return out;
}

Text ToUpper(TextView text) {
  Text out(text);
  MapInPlace(out, Upper{});
  return out;
}

char32_t FoldCodePoint(char32_t cp) { return Fold(cp); }

int CompareNoCase(TextView a, TextView b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t x = Fold(NextCodePoint(a, i));
    char32_t y = Fold(NextCodePoint(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool EqualsNoCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  return CompareNoCase(a, b) == 0;
}

int CompareBinary(TextView a, TextView b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

size_t FindNoCase(TextView haystack, TextView needle, size_t from) {
  if (from > haystack.size()) return TextView::npos;
  if (needle.empty()) return from;
  for (size_t pos = from; pos < haystack.size(); ++pos) {
    if (MatchesAt(haystack, pos, needle)) return pos;
  }
  return TextView::npos;
}

size_t FindLastNoCase(TextView haystack, TextView needle, size_t before) {
  size_t limit = before == TextView::npos ? haystack.size() : std::min(before, haystack.size());
  if (needle.empty()) return limit;
  if (needle.size() > limit) return TextView::npos;
  for (size_t pos = limit - needle.size() + 1; pos-- > 0;) {
    if (MatchesAt(haystack.substr(0, limit), pos, needle)) return pos;
  }
  return TextView::npos;
}

}  // namespace automation
