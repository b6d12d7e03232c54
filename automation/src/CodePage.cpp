#include "automation/CodePage.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <memory>

#include "automation/Error.h"

namespace automation {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves undefined map to the C1
// control of the same value, as the platform's converter does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for a character outside 0x00..0x7F and 0xA0..0xFF, or -1 when 1252 lacks it.
int ByteOfSpecial(char16_t unit) {
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<int>(0x80 + i);
  }
  return -1;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendCharacterReference(std::string& out, uint32_t codePoint) {
  char digits[12];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + codePoint % 10);
    codePoint /= 10;
  } while (codePoint != 0);
  out += "&#";
  while (count > 0) out += digits[--count];
  out += ';';
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  std::string zeroTerminated(name);
  ConverterPtr converter(ucnv_open(zeroTerminated.c_str(), &status));
  if (name.empty() || U_FAILURE(status) || !converter) {
    Raise(errors::InvalidProcedureCall, u"Unknown code page: " + FromUtf8(name));
  }
  return converter;
}

// ICU's own windows-1252 table differs from the platform's for the undefined bytes, so every name
// of that code page goes through our table.
bool IsAnsiCodePage(const UConverter& converter) {
  UErrorCode status = U_ZERO_ERROR;
  const char* canonical = ucnv_getName(&converter, &status);
  if (U_FAILURE(status)) return false;
  status = U_ZERO_ERROR;
  ConverterPtr ansi(ucnv_open("windows-1252", &status));
  if (U_FAILURE(status) || !ansi) return false;
  status = U_ZERO_ERROR;
  const char* ansiName = ucnv_getName(ansi.get(), &status);
  return U_SUCCESS(status) && std::string_view(canonical) == ansiName;
}

}  // namespace

int AnsiByte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  return ByteOfSpecial(unit);
}

Text DecodeAnsi(std::string_view bytes) {
  Text text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[i] = (byte >= 0x80 && byte < 0xA0) ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
  }
  return text;
}

std::string EncodeAnsi(TextView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (const int byte = AnsiByte(unit); byte >= 0) {
      out += static_cast<char>(byte);
      continue;
    }
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const uint32_t codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
      AppendCharacterReference(out, codePoint);
      ++i;
      continue;
    }
    AppendCharacterReference(out, unit);
  }
  return out;
}

bool NamesAnsiCodePage(std::string_view codePageName) { return IsAnsiCodePage(*OpenConverter(codePageName)); }

Text DecodeWith(std::string_view bytes, std::string_view codePageName) {
  ConverterPtr converter = OpenConverter(codePageName);
  if (IsAnsiCodePage(*converter)) return DecodeAnsi(bytes);
  if (bytes.empty()) return {};
  if (bytes.size() > static_cast<size_t>(INT32_MAX) / 2) Raise(errors::OutOfMemory);
  const auto sourceLength = static_cast<int32_t>(bytes.size());
  // Every byte gives at most two UTF-16 units (a supplementary character from four bytes gives two).
  Text text(bytes.size() * 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()),
                                       bytes.data(), sourceLength, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    text.assign(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    ucnv_toUChars(converter.get(), text.data(), length, bytes.data(), sourceLength, &status);
  }
  if (U_FAILURE(status)) {
    Raise(errors::InvalidProcedureCall, u"Cannot decode text as " + FromUtf8(codePageName));
  }
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace automation
