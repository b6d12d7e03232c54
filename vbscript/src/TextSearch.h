#pragma once
// Searching text for text in time linear in both lengths (Knuth-Morris-Pratt), by code or ignoring
// case. The case-insensitive search folds both texts once, so that InStr, Replace and Split with
// vbTextCompare cost no more than a binary search. Long searches check the script's deadline.
//
//   TextSearch search(haystack, needle, ignoreCase);
//   for (size_t at = search.Next(0); at != TextSearch::npos; at = search.Next(at + needle.size())) ...
#include <string>
#include <string_view>
#include <vector>

namespace vbscript {

class TextSearch {
 public:
  static constexpr size_t npos = std::u16string_view::npos;

  // Both texts must outlive the search.
  TextSearch(std::u16string_view haystack, std::u16string_view needle, bool ignoreCase);

  // The first match at or after `from`; npos when none.
  size_t Next(size_t from);
  // The last match that ends at or before `end`; npos when none.
  size_t Last(size_t end);
  // The Knuth-Morris-Pratt loop alone, which Next falls back to: the plain twin of its fast path.
  size_t Linear(size_t from);

 private:
  std::u16string_view haystack_, needle_;
  std::u16string foldedHaystack_, foldedNeedle_;
  std::vector<size_t> forward_, backward_;  // failure tables, made on first use
  size_t work_ = 0;  // characters looked at over all calls, for the deadline checks
};

// The same case folding the search applies: per code point, length-preserving.
void FoldForSearch(std::u16string& text);

}  // namespace vbscript
