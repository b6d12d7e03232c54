#include "TextSearch.h"

#include "RunLimits.h"
#include "automation/TextCase.h"

namespace vbscript {
namespace {

constexpr size_t kDeadlineStride = size_t{1} << 16;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Failure table of `pattern` read through `at` (forwards or backwards): for each prefix, the
// length of its longest proper border.
template <class At>
std::vector<size_t> Borders(size_t m, At at) {
  std::vector<size_t> border(m, 0);
  for (size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && at(i) != at(k)) k = border[k - 1];
    if (at(i) == at(k)) ++k;
    border[i] = k;
  }
  return border;
}

}  // namespace

void FoldForSearch(std::u16string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if ((i & (kDeadlineStride - 1)) == kDeadlineStride - 1) limits::CheckDeadline();
    const char16_t c = text[i];
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') text[i] = static_cast<char16_t>(c + 32);
      continue;
    }
    if (IsHigh(c) && i + 1 < n && IsLow(text[i + 1])) {
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      char32_t f = automation::FoldCodePoint(cp);
      if (f >= 0x10000) {
        f -= 0x10000;
        text[i] = static_cast<char16_t>(0xD800 + (f >> 10));
        text[i + 1] = static_cast<char16_t>(0xDC00 + (f & 0x3FF));
      }
      ++i;
      continue;
    }
    const char32_t f = automation::FoldCodePoint(c);
    if (f < 0x10000) text[i] = static_cast<char16_t>(f);
  }
}

TextSearch::TextSearch(std::u16string_view haystack, std::u16string_view needle, bool ignoreCase)
    : haystack_(haystack), needle_(needle) {
  if (!ignoreCase) return;
  foldedHaystack_.assign(haystack);
  foldedNeedle_.assign(needle);
  FoldForSearch(foldedHaystack_);
  FoldForSearch(foldedNeedle_);
  haystack_ = foldedHaystack_;
  needle_ = foldedNeedle_;
}

size_t TextSearch::Next(size_t from) {
  const size_t n = haystack_.size(), m = needle_.size();
  if (from > n) return npos;
  if (m == 0) return from;
  if (m > n - from) return npos;
  // Most searches are fastest as a scan for the first character with a check at each candidate.
  // Candidates that keep matching long prefixes make that quadratic: past a budget linear in the
  // text scanned so far, the rest goes to the Knuth-Morris-Pratt loop.
  const std::u16string_view starts = haystack_.substr(0, n - m + 1);  // where a match can begin
  size_t at = from, compared = 0;
  while (true) {
    const size_t candidate = starts.find(needle_[0], at);
    if (candidate == npos) return npos;
    size_t k = 1;
    while (k < m && haystack_[candidate + k] == needle_[k]) ++k;
    if (k == m) return candidate;
    compared += k;
    if ((work_ += k) >= kDeadlineStride) {
      work_ = 0;
      limits::CheckDeadline();
    }
    at = candidate + 1;
    if (compared > 2 * (at - from) + 64) return Linear(at);
  }
}

size_t TextSearch::Linear(size_t from) {
  const size_t n = haystack_.size(), m = needle_.size();
  if (from > n) return npos;
  if (m == 0) return from;
  if (forward_.empty()) forward_ = Borders(m, [&](size_t i) { return needle_[i]; });
  for (size_t i = from, k = 0; i < n; ++i) {
    if ((++work_ & (kDeadlineStride - 1)) == 0) limits::CheckDeadline();
    while (k > 0 && haystack_[i] != needle_[k]) k = forward_[k - 1];
    if (haystack_[i] == needle_[k] && ++k == m) return i + 1 - m;
  }
  return npos;
}

size_t TextSearch::Last(size_t end) {
  const size_t m = needle_.size();
  if (end > haystack_.size()) end = haystack_.size();
  if (m == 0) return end;
  if (m > end) return npos;
  // The same search run from the end on both texts read backwards.
  if (backward_.empty()) backward_ = Borders(m, [&](size_t i) { return needle_[m - 1 - i]; });
  for (size_t j = 0, k = 0; j < end; ++j) {
    if ((++work_ & (kDeadlineStride - 1)) == 0) limits::CheckDeadline();
    const char16_t c = haystack_[end - 1 - j];
    while (k > 0 && c != needle_[m - 1 - k]) k = backward_[k - 1];
    if (c == needle_[m - 1 - k] && ++k == m) return end - 1 - j;
  }
  return npos;
}

}  // namespace vbscript
