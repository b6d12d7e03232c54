#include "TextEscaper.h"

#include <array>
#include <cstring>

#include "CharacterScan.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "LineEscaper.h"
#include "UnitBuffer.h"
#include "vindral/StringBuilder.h"

namespace vindral {

using automation::TextView;

namespace {

enum class Rewrite : uint8_t { None, Always, Space };

constexpr std::array<Rewrite, 128> MakeAsciiRules() {
  std::array<Rewrite, 128> rules{};
  rules[9] = Rewrite::Always;
  rules[38] = Rewrite::Always;
  rules[60] = Rewrite::Always;
  rules[62] = Rewrite::Always;
  rules[32] = Rewrite::Space;
  return rules;
}
constexpr std::array<Rewrite, 128> kAsciiRules = MakeAsciiRules();

constexpr size_t kNoBreakBlock = 64;
constexpr std::array<char16_t, kNoBreakBlock> MakeNoBreakSpaces() {
  std::array<char16_t, kNoBreakBlock> spaces{};
  for (char16_t& c : spaces) c = 160;
  return spaces;
}
constexpr std::array<char16_t, kNoBreakBlock> kNoBreakSpaces = MakeNoBreakSpaces();

// "&#", the decimal code, ";".
template <class Out>
void AppendCharacterReference(char16_t code, Out& out) {
  char16_t buffer[8];
  size_t at = sizeof(buffer) / sizeof(buffer[0]);
  buffer[--at] = u';';
  unsigned value = code;
  do {
    buffer[--at] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  buffer[--at] = u'#';
  buffer[--at] = u'&';
  out.Append(TextView(buffer + at, sizeof(buffer) / sizeof(buffer[0]) - at));
}

template <class Out>
void AppendNoBreakSpaces(size_t count, Out& out) {
  while (count) {
    const size_t piece = count < kNoBreakBlock ? count : kNoBreakBlock;
    out.Append(TextView(kNoBreakSpaces.data(), piece));
    count -= piece;
  }
}

}  // namespace

template <class Out>
void EscapePart(TextView part, TextView tabReplacement, char16_t previous, bool partStartsText, Out& out) {
  const char16_t* const p = part.data();
  const size_t length = part.size();
  if (length == 0) return;
  size_t runStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i) {
      i = scan::NextEscapeCandidate(p, i, length);
      if (i == length) break;
    }
    const char16_t c = p[i];
    if (c < 128) {
      const Rewrite rule = kAsciiRules[c];
      if (rule == Rewrite::None) continue;
      if (rule == Rewrite::Space) {
        const char16_t before = i ? p[i - 1] : previous;
        if (!(before == 32 || before == 10 || (i == 0 && partStartsText))) continue;
      }
    } else if (c >= 32768) {
      continue;
    }
    out.Append(TextView(p + runStart, i - runStart));
    if (c == 32) {
      // Every further space of the run follows a space: one block of no-break spaces.
      size_t end = i + 1;
      while (end < length && p[end] == 32) ++end;
      AppendNoBreakSpaces(end - i, out);
      i = end - 1;
    } else if (c == 9) {
      out.Append(tabReplacement);
    } else {
      AppendCharacterReference(c, out);
    }
    runStart = i + 1;
  }
  out.Append(TextView(p + runStart, length - runStart));
}

template void EscapePart<StringBuilder>(TextView, TextView, char16_t, bool, StringBuilder&);
template void EscapePart<TextAppender>(TextView, TextView, char16_t, bool, TextAppender&);

namespace {

#if VINDRAL_HAS_AVX2_SCAN
VINDRAL_AVX2_LOOP size_t EscapeLineAvx2(TextView source, size_t start, TextView tabReplacement, UnitBuffer& out,
                                        size_t& escapedLength, bool& holdsCr) {
  return EscapeLineWith<scan::Avx2Scan>(source, start, tabReplacement, out, escapedLength, holdsCr);
}
#endif

}  // namespace

size_t EscapeLine(TextView source, size_t start, TextView tabReplacement, UnitBuffer& out, size_t& escapedLength,
                  bool& holdsCr, scan::Vectors vectors) {
#if VINDRAL_HAS_AVX2_SCAN
  if (vectors == scan::Vectors::Avx2) return EscapeLineAvx2(source, start, tabReplacement, out, escapedLength, holdsCr);
#endif
  return EscapeLineWith<scan::BaselineScan>(source, start, tabReplacement, out, escapedLength, holdsCr);
}

void EscapeText(TextView text, TextView tabReplacement, StringBuilder& out) {
  EscapePart(text, tabReplacement, 0, true, out);
}

namespace {

// Whether the plain escaping rewrites the unit at `i`: a tab, or a space after a space, an LF or
// at the text start.
inline bool PlainRewrites(const char16_t* p, size_t i) noexcept {
  const char16_t c = p[i];
  return c == 9 || (c == 32 && (i == 0 || p[i - 1] == 32 || p[i - 1] == 10));
}

}  // namespace

void EscapeTextPlain(TextView text, TextView tabReplacement, StringBuilder& out) {
  const char16_t* const p = text.data();
  size_t runStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!PlainRewrites(p, i)) continue;
    out.Append(TextView(p + runStart, i - runStart));
    if (p[i] == 9) {
      out.Append(tabReplacement);
    } else {
      AppendNoBreakSpaces(1, out);
    }
    runStart = i + 1;
  }
  out.Append(TextView(p + runStart, text.size() - runStart));
}

size_t EscapeLinePlain(TextView source, size_t start, TextView tabReplacement, UnitBuffer& out,
                       size_t& escapedLength, bool& holdsCr) {
  const char16_t* const p = source.data();
  const size_t size = source.size();
  size_t i = start;
  size_t end = size;
  holdsCr = false;
  for (size_t at = source.find(u'\r', start); at != TextView::npos; at = source.find(u'\r', at + 1)) {
    if (at + 1 < size && p[at + 1] == 10) {
      end = at;
      break;
    }
    holdsCr = true;
  }
  char16_t* d = out.Grow(end - start + 8, 0);
  size_t o = 0;
  for (; i < end; ++i) {
    const char16_t c = p[i];
    if (c == 9) {
      d = out.Grow(o + tabReplacement.size() + (end - i), o);
      std::memcpy(d + o, tabReplacement.data(), tabReplacement.size() * sizeof(char16_t));
      o += tabReplacement.size();
    } else {
      d[o++] = PlainRewrites(p, i) ? char16_t{160} : c;
    }
  }
  escapedLength = o;
  return end;
}

}  // namespace vindral
