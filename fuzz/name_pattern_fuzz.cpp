// Fuzzes the folder-list patterns: the input's first byte is the pattern's length in UTF-16 units,
// the rest little-endian units, the pattern first and then the name.
//
//   build-clang/fuzz/name_pattern_fuzz build-clang/fuzz-corpus/name_pattern fuzz/corpus/name_pattern
//
// The compiled pattern answers as a plain matcher over the pattern text does, and both refuse the
// same patterns with error 93.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <algorithm>
#include <optional>
#include <vector>

#include "NamePattern.h"
#include "automation/Error.h"
#include "automation/Text.h"

namespace {

using automation::Text;
using automation::TextView;

struct Invalid {};

// Whether `c` is one of the list between "[" and "]".
bool InList(TextView list, char16_t c) {
  bool negated = !list.empty() && list[0] == u'!';
  if (negated) list.remove_prefix(1);
  bool listed = false;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i + 2 < list.size() && list[i + 1] == u'-') {
      if (list[i + 2] < list[i]) throw Invalid{};
      listed = listed || (c >= list[i] && c <= list[i + 2]);
      i += 2;
    } else {
      listed = listed || c == list[i];
    }
  }
  return listed != negated;
}

// Table of answers: does pattern[p..] match name[n..]? Filled from the ends.
bool PlainMatch(TextView pattern, TextView name) {
  // A pattern with an unclosed "[" or a descending range is refused as a whole.
  const size_t P = pattern.size(), N = name.size();
  std::vector<char> starts(P, 0);  // where an element of the pattern begins
  for (size_t p = 0; p < P; ++p) {
    starts[p] = 1;
    if (pattern[p] != u'[') continue;
    const size_t close = pattern.find(u']', p + 1);
    if (close == TextView::npos) throw Invalid{};
    InList(pattern.substr(p + 1, close - p - 1), u'\0');
    p = close;
  }
  std::vector<std::vector<char>> table(P + 1, std::vector<char>(N + 1, 0));
  table[P][N] = 1;
  for (size_t p = P; p-- > 0;) {
    if (!starts[p]) continue;
    for (size_t n = N + 1; n-- > 0;) {
      const char16_t e = pattern[p];
      bool answer = false;
      if (e == u'*') {
        answer = table[p + 1][n] || (n < N && table[p][n + 1]);
      } else if (e == u'[') {
        const size_t close = pattern.find(u']', p + 1);
        const TextView list = pattern.substr(p + 1, close - p - 1);
        if (list.empty()) answer = table[close + 1][n];  // "[]" stands for the empty text
        else answer = n < N && InList(list, name[n]) && table[close + 1][n + 1];
      } else if (n < N) {
        const bool one = e == u'?' || (e == u'#' ? name[n] >= u'0' && name[n] <= u'9' : name[n] == e);
        answer = one && table[p + 1][n + 1];
      }
      table[p][n] = answer;
    }
  }
  return table[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Text units((size - 1) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[1 + 2 * i] | data[2 + 2 * i] << 8);
  const size_t patternLength = std::min<size_t>(data[0], units.size());
  const TextView pattern = TextView(units).substr(0, patternLength);
  const TextView name = TextView(units).substr(patternLength);

  std::optional<bool> expected;
  try {
    expected = PlainMatch(pattern, name);
  } catch (const Invalid&) {
  }
  try {
    const bool got = vindral::files::NamePattern(pattern).Matches(name);
    if (!expected || got != *expected) {
      std::cerr << "pattern answers " << got << ", the plain matcher " << (expected ? int(*expected) : -1) << "\n";
      std::abort();
    }
  } catch (const automation::Error& e) {
    if (expected || e.Number() != automation::errors::InvalidPatternString) {
      std::cerr << "pattern refused with error " << e.Number() << "\n";
      std::abort();
    }
  }
  return 0;
}
