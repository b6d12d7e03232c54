#pragma once
// One line of the escaper, written once for each vector width of CharacterScan.h: the
// conversion's by-line loop compiles it into its own loop, so a line costs no call.
#include <cstring>

#include "CharacterScan.h"
#include "UnitBuffer.h"
#include "automation/Text.h"

namespace vindral {
namespace detail {

// Writes "&#N;" at `out`; returns the end.
inline char16_t* PutCharacterReference(char16_t code, char16_t* out) noexcept {
  if (code < 100) {  // "&", "<", ">": two digits
    out[0] = u'&';
    out[1] = u'#';
    out[2] = static_cast<char16_t>(u'0' + code / 10);
    out[3] = static_cast<char16_t>(u'0' + code % 10);
    out[4] = u';';
    return out + 5;
  }
  char16_t digits[5];
  size_t count = 0;
  unsigned value = code;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  *out++ = u'&';
  *out++ = u'#';
  while (count) *out++ = digits[--count];
  *out++ = u';';
  return out;
}

inline bool IsReferenced(char16_t c) noexcept { return c == 38 || c == 60 || c == 62 || (c >= 128 && c < 32768); }

}  // namespace detail

// EscapeLine (TextEscaper.h) with the scans of `Scan`.
template <class Scan>
size_t EscapeLineWith(automation::TextView source, size_t start, automation::TextView tabReplacement, UnitBuffer& out,
                      size_t& escapedLength, bool& holdsCr) {
  using detail::IsReferenced;
  using detail::PutCharacterReference;
  const char16_t* const p = source.data();
  const size_t size = source.size();
  constexpr size_t step = Scan::kEscapeStep;
  // Room for the largest piece one step writes, and for one vector store past it.
  const size_t room = (tabReplacement.size() > step ? tabReplacement.size() : step) + step + 8;
  char16_t* d = out.Data();
  size_t o = 0;
  holdsCr = false;
  size_t i = start;
  for (;;) {
    if (out.Capacity() < o + room) d = out.Grow(o + room, o);
    bool stopped = false;  // at a unit that needs more than a copy
    if constexpr (step > 0) {
      if (i) {
        // Copy vectors of units, no-break spaces in place, up to the first that needs more. The
        // loop calls nothing, so its constants stay in registers.
        const size_t limit = out.Capacity() - room;
        while (i + step <= size && o <= limit) {
          const size_t copied = Scan::CopyToEscapeStop(p + i, d + o);
          i += copied;
          o += copied;
          if (copied != step) {
            stopped = true;
            break;
          }
        }
        if (!stopped && i + step <= size) continue;  // out of room
      }
    }
    if (!stopped) {
      if (i == size) break;
      const char16_t c = p[i];
      if (!(c == 9 || c == 13 || IsReferenced(c))) {
        const char16_t before = i ? p[i - 1] : 10;  // the text start counts as a line start
        d[o++] = c == 32 && (before == 32 || before == 10) ? char16_t{160} : c;
        ++i;
        continue;
      }
    }
    const char16_t c = p[i];
    if (c == 13) {
      if (i + 1 < size && p[i + 1] == 10) break;
      holdsCr = true;
      d[o++] = c;
    } else if (c == 9) {
      std::memcpy(d + o, tabReplacement.data(), tabReplacement.size() * sizeof(char16_t));
      o += tabReplacement.size();
    } else {
      o = static_cast<size_t>(PutCharacterReference(c, d + o) - d);
    }
    ++i;
  }
  escapedLength = o;
  return i;
}


}  // namespace vindral
