// Fuzzes the input step and the code pages: the input's first byte picks a code page, the rest are
// the bytes of a source file.
//
//   build-clang/fuzz/input_text_fuzz build-clang/fuzz-corpus/input_text fuzz/corpus/input_text
//
// Decoding never fails for a known code page and leaves no LF without its CR; the ANSI code page
// gives every byte back; valid UTF-8 comes back byte for byte; text encoded for the ANSI code page
// reads back as the same text once its character references are undone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "automation/CodePage.h"
#include "automation/Error.h"
#include "automation/Text.h"
#include "vindral/InputText.h"

namespace {

using automation::Text;
using automation::TextView;

// Single-byte, multi-byte, stateful and Unicode forms, aliases of the ANSI code page, and one
// name that no converter has.
constexpr const char* kCodePages[] = {
    "",          "windows-1252", "cp1252",    "UTF-8",       "UTF-16LE", "UTF-16BE", "UTF-32",
    "UTF-7",     "windows-1251", "KOI8-R",    "ISO-8859-8",  "Shift_JIS", "EUC-JP",  "GB18030",
    "Big5",      "EUC-KR",       "ISO-2022-JP", "SCSU",      "BOCU-1",   "ibm-037", "no-such-code-page",
};
constexpr size_t kUnknown = std::size(kCodePages) - 1;

[[noreturn]] void Fail(const char* what, std::string_view bytes, const char* codePage) {
  std::cerr << what << " (code page \"" << codePage << "\", " << bytes.size() << " bytes)\n";
  std::abort();
}

bool EveryLineFeedAfterCr(TextView text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) return false;
  return true;
}

// Whether `bytes` is well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    size_t length;
    uint32_t code;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, code = b & 0x07;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = code << 6 | (c & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

std::string WithCrLf(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

// "&#N;" back to its character (two units past U+FFFF).
Text WithoutReferences(std::string_view encoded) {
  Text out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const size_t semicolon = encoded.find(';', i);
    if (encoded.substr(i, 2) == "&#" && semicolon != std::string_view::npos) {
      uint32_t code = 0;
      for (size_t d = i + 2; d < semicolon; ++d) code = code * 10 + static_cast<uint32_t>(encoded[d] - '0');
      if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(code);
      }
      i = semicolon;
    } else {
      out += automation::DecodeAnsi(encoded.substr(i, 1));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pick = data[0] % std::size(kCodePages);
  const char* codePage = kCodePages[pick];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  Text text;
  try {
    text = vindral::InputTextFromBytes(bytes, codePage);
    if (pick == kUnknown && !bytes.starts_with("\xEF\xBB\xBF")) Fail("an unknown code page was accepted", bytes, codePage);
  } catch (const automation::Error& e) {
    if (pick != kUnknown || e.Number() != automation::errors::InvalidProcedureCall)
      Fail("decoding failed", bytes, codePage);
    return 0;
  }
  if (!EveryLineFeedAfterCr(text)) Fail("an LF without its CR", bytes, codePage);
  if (vindral::WithCrLfLineEnds(text) != text) Fail("line ends not settled", bytes, codePage);

  const Text ansi = automation::DecodeAnsi(bytes);
  if (ansi.size() != bytes.size() || automation::EncodeAnsi(ansi) != bytes)
    Fail("the ANSI code page lost a byte", bytes, codePage);

  if (IsUtf8(bytes)) {
    if (automation::ToUtf8(automation::FromUtf8(bytes)) != bytes) Fail("UTF-8 did not come back", bytes, codePage);
    const std::string marked = "\xEF\xBB\xBF" + std::string(bytes);
    if (automation::ToUtf8(vindral::InputTextFromBytes(marked, "")) != WithCrLf(bytes))
      Fail("UTF-8 after a byte-order mark did not come back", bytes, codePage);
  }

  // Any UTF-16 text, lone surrogates too, through the ANSI encoder and back.
  Text units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  if (units.find(u'&') == Text::npos && WithoutReferences(automation::EncodeAnsi(units)) != units)
    Fail("ANSI encoding lost a character", bytes, codePage);
  return 0;
}
