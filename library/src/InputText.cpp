#include "vindral/InputText.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FileHelpers.h"
#include "automation/CodePage.h"
#include "automation/Error.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// The first position from `i` that holds a byte from 0x80 up, or `n`.
size_t SkipAscii(const unsigned char* p, size_t i, size_t n) {
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The length of the well-formed UTF-8 sequence at `i` (no overlong form, surrogate or code above
// U+10FFFF), or 0.
size_t SequenceLength(const unsigned char* p, size_t i, size_t n) {
  const unsigned char lead = p[i];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (n - i < length || p[i + 1] < low || p[i + 1] > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
  }
  return length;
}

enum class Utf8Form { Ascii, MultiByte, Invalid };

Utf8Form CheckUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  Utf8Form form = Utf8Form::Ascii;
  for (size_t i = SkipAscii(p, 0, n); i < n; i = SkipAscii(p, i, n)) {
    const size_t length = SequenceLength(p, i, n);
    if (length == 0) return Utf8Form::Invalid;
    form = Utf8Form::MultiByte;
    i += length;
  }
  return form;
}

// Bytes that CheckUtf8 found valid.
Text DecodeValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  Text text(n, u'\0');
  size_t out = 0;
  for (size_t i = 0; i < n;) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      text[out++] = lead;
      ++i;
    } else if (lead < 0xE0) {
      text[out++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
    } else if (lead < 0xF0) {
      text[out++] = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      i += 3;
    } else {
      const char32_t c = ((lead & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                         (p[i + 3] & 0x3Fu);
      text[out++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      text[out++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      i += 4;
    }
  }
  text.resize(out);
  return text;
}

// Units as they stand, lone surrogate halves kept; an odd last byte becomes U+FFFD.
Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
  Text text((bytes.size() + 1) / 2, u'\uFFFD');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    text[k / 2] = static_cast<char16_t>(bigEndian ? (p[k] << 8) | p[k + 1] : p[k] | (p[k + 1] << 8));
  }
  return text;
}

Text DecodeSource(std::string_view bytes, std::string_view codePage) {
  if (bytes.starts_with(kUtf8Mark)) {
    const std::string_view rest = bytes.substr(kUtf8Mark.size());
    // ICU replaces what is broken with U+FFFD.
    return CheckUtf8(rest) == Utf8Form::Invalid ? automation::DecodeWith(rest, "UTF-8") : DecodeValidUtf8(rest);
  }
  if (bytes.starts_with(kUtf16LittleMark)) return DecodeUtf16(bytes.substr(kUtf16LittleMark.size()), false);
  if (bytes.starts_with(kUtf16BigMark)) return DecodeUtf16(bytes.substr(kUtf16BigMark.size()), true);
  if (!codePage.empty()) return automation::DecodeWith(bytes, codePage);
  // ASCII alone says nothing about the code page, so it takes one multi-byte sequence to choose UTF-8.
  if (CheckUtf8(bytes) == Utf8Form::MultiByte) return DecodeValidUtf8(bytes);
  return automation::DecodeAnsi(bytes);
}

// A folder named as a source is a common slip (a project folder for one of its files): say so.
void RefuseFolder(TextView path) {
  struct stat info;
  if (::stat(files::NativePath(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  automation::Raise(automation::errors::PathFileAccessError,
                    automation::StandardDescription(automation::errors::PathFileAccessError) + u": " + Text(path) +
                        u" is a folder, not a file");
}

}  // namespace

Text WithCrLfLineEnds(TextView text) {
  size_t bareLineFeeds = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++bareLineFeeds;
  }
  if (bareLineFeeds == 0) return Text(text);
  Text result;
  result.reserve(text.size() + bareLineFeeds);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) result += u'\r';
    result += text[i];
  }
  return result;
}

Text InputTextFromBytes(std::string_view bytes, std::string_view codePage) {
  return WithCrLfLineEnds(DecodeSource(bytes, codePage));
}

bool IsSourceExtension(TextView extension) {
  static constexpr std::array<std::u16string_view, 5> kSourceExtensions = {u"frm", u"bas", u"cls", u"ctl", u"vb"};
  for (std::u16string_view accepted : kSourceExtensions) {
    if (extension.size() != accepted.size()) continue;
    size_t k = 0;
    while (k < accepted.size() && (extension[k] | 0x20) == accepted[k]) ++k;
    if (k == accepted.size()) return true;
  }
  return false;
}

void RefuseNulCharacters(TextView text, TextView name) {
  if (text.find(u'\0') == TextView::npos) return;
  Text spelled(name);  // as the system spells the path
  std::replace(spelled.begin(), spelled.end(), u'\\', u'/');
  automation::Raise(kInvalidFileFormat, u"Invalid file format: " + spelled +
                                            u" holds NUL characters, which no VB source does (a binary file, or "
                                            u"UTF-16 text without a byte-order mark)");
}

Text ReadInputFile(TextView path, std::string_view codePage) {
  RefuseFolder(path);
  Text text = InputTextFromBytes(files::ReadBytes(path), codePage);
  RefuseNulCharacters(text, path);
  return text;
}

}  // namespace vindral
