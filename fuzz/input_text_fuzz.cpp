// Fuzzes the input step and the code pages, bytes to text and text to bytes: the input's first
// byte picks a code page, the rest are the bytes of a source file, read again as UTF-16 units (an
// odd last byte dropped) for the way out.
//
//   build-clang/fuzz/input_text_fuzz build-clang/fuzz-corpus/input_text fuzz/corpus/input_text
//
// In: decoding never fails for a known code page and leaves no LF without its CR, and the text is
// refused as a source exactly when it holds U+0000; without a code page, a byte-order mark
// decides, then valid UTF-8, then Windows-1252, each giving the text that an independent decoding
// below gives. Out: every ASCII copy loop of the encoder writes the same
// bytes, and UTF-8, UTF-16 and Windows-1252 bytes read back as the text (a lone surrogate half as
// U+FFFD, character references undone). The decoder's loops and pieces all give the same text,
// and a file of the bytes read and decoded a stretch at a time the text, capacity and error of the
// file read whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "SourceDecoder.h"
#include "StreamedInput.h"
#include "TextEncoder.h"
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
    "",          "windows-1252", "cp1252",      "UTF-8",  "UTF-16LE", "UTF-16BE", "UTF-32",
    "UTF-7",     "windows-1251", "KOI8-R",      "ISO-8859-8", "Shift_JIS", "EUC-JP", "GB18030",
    "Big5",      "EUC-KR",       "ISO-2022-JP", "SCSU",   "BOCU-1",   "ibm-037", "no-such-code-page",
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

// The text of well-formed UTF-8, or false: shortest forms only, no surrogates, nothing past U+10FFFF.
bool DecodedUtf8(std::string_view bytes, Text& text, bool& multiByte) {
  text.clear();
  multiByte = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    size_t length;
    uint32_t code;
    if (b < 0x80) {
      text += static_cast<char16_t>(b);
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
    if (code >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    multiByte = true;
    i += length;
  }
  return true;
}

// Units from bytes, little- or big-endian.
Text Units(std::string_view bytes, bool bigEndian) {
  Text units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]), second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return units;
}

// The text with each lone surrogate half as U+FFFD.
Text WellFormed(TextView text) {
  Text out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF, low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
    if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

// "&#N;" back to its character (two units past U+FFFF); the rest through `decode`.
template <class Decode>
Text WithoutReferences(std::string_view encoded, Decode decode) {
  Text out;
  size_t plain = 0;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const size_t semicolon = encoded.find(';', i);
    if (encoded.substr(i, 2) != "&#" || semicolon == std::string_view::npos) continue;
    out += decode(encoded.substr(plain, i - plain));
    uint32_t code = 0;
    for (size_t d = i + 2; d < semicolon; ++d) code = code * 10 + static_cast<uint32_t>(encoded[d] - '0');
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i = semicolon;
    plain = semicolon + 1;
  }
  return out + decode(encoded.substr(plain));
}

std::string Encoded(const char* codePage, TextView text, vindral::AsciiCopy copy) {
  std::string bytes;
  vindral::TextEncoder encoder(codePage, copy);
  encoder.Encode(text, [&](std::string_view piece) {
    if (piece.empty() || piece.size() > vindral::TextEncoder::kPieceSize) Fail("a piece out of size", piece, codePage);
    bytes += piece;
  });
  return bytes;
}

// Bytes to text.
void CheckInput(std::string_view bytes, size_t pick) {
  const char* codePage = kCodePages[pick];
  Text text;
  try {
    text = vindral::InputTextFromBytes(bytes, codePage);
  } catch (const automation::Error& e) {
    if (pick != kUnknown || e.Number() != automation::errors::InvalidProcedureCall)
      Fail("decoding failed", bytes, codePage);
    return;
  }
  if (!EveryLineFeedAfterCr(text)) Fail("an LF without its CR", bytes, codePage);
  if (vindral::WithCrLfLineEnds(text) != text) Fail("line ends not settled", bytes, codePage);
  // A source is refused exactly when the text holds a NUL character, whatever bytes gave it.
  bool refused = false;
  try {
    vindral::RefuseNulCharacters(text, u"x.bas");
  } catch (const automation::Error& e) {
    refused = e.Number() == vindral::kInvalidFileFormat;
  }
  if (refused != (text.find(u'\0') != Text::npos)) Fail("NUL characters refused wrongly", bytes, codePage);
  if (pick != 0) return;

  // Without a code page: what the bytes say they are.
  Text expected;
  bool multiByte = false;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    if (!DecodedUtf8(bytes.substr(3), expected, multiByte)) return;
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    expected = Units(bytes.substr(2), bytes[0] == '\xFE');
    if (expected != WellFormed(expected) || bytes.size() % 2 != 0) return;
  } else if (!DecodedUtf8(bytes, expected, multiByte) || !multiByte) {
    expected = automation::DecodeAnsi(bytes);
  }
  if (text != vindral::WithCrLfLineEnds(expected)) Fail("the input reads as another text", bytes, codePage);
}

// The decoder's plain, SSE2 and AVX2 loops, and its pieces (cut at odd places), agree.
void CheckDecoderLoops(std::string_view bytes) {
  Text expected[2];
  vindral::Utf8Check check = vindral::Utf8Check::Ascii;
  bool first = true;
  for (vindral::ByteLoop loop : {vindral::ByteLoop::Plain, vindral::ByteLoop::Sse2, vindral::ByteLoop::Avx2}) {
    for (size_t pieceBytes : {size_t{0}, size_t{7}, size_t{33}}) {
      const vindral::SourceDecoder decoder(bytes, {1, pieceBytes, loop});
      if (first) check = decoder.Utf8();
      if (decoder.Utf8() != check) Fail("the decoder's loops check UTF-8 differently", bytes, "");
      for (vindral::ByteForm form : {vindral::ByteForm::Windows1252, vindral::ByteForm::Utf8}) {
        if (form == vindral::ByteForm::Utf8 && decoder.Utf8() == vindral::Utf8Check::Invalid) continue;
        Text text(decoder.Units(form), u'\0');
        decoder.DecodeInto(form, text.data());
        Text& reference = expected[form == vindral::ByteForm::Utf8];
        if (first) reference = text;
        if (text != reference) Fail("the decoder's loops disagree", bytes, "");
      }
      first = false;
    }
  }
}

struct FileOutcome {
  Text text;
  int32_t capacity = 0;
  int32_t error = 0;
  Text description;
  bool operator==(const FileOutcome&) const = default;
};

FileOutcome AppendFile(TextView path, const char* codePage, const vindral::StreamOptions& options) {
  vindral::StringBuilder builder;
  builder.SetChunkSize(7);
  builder.Append(u"kept");
  FileOutcome outcome;
  try {
    vindral::AppendInputFileWith(builder, path, codePage, options);
  } catch (const automation::Error& e) {
    outcome.error = e.Number();
    outcome.description = e.Description();
  }
  outcome.text = builder.ToString();
  outcome.capacity = builder.Capacity();
  return outcome;
}

// The bytes as a file (in memory), read in stretches of a few sizes by every loop and read whole.
void CheckStretches(std::string_view bytes, size_t pick) {
  static const int fd = ::memfd_create("input", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    Fail("no file to read", bytes, "");
  const Text path = automation::FromUtf8("/proc/self/fd/" + std::to_string(fd));
  for (const char* codePage : {"", "windows-1252", kCodePages[pick]}) {
    vindral::StreamOptions whole;
    whole.stream = false;
    const FileOutcome expected = AppendFile(path, codePage, whole);
    for (size_t stretch : {size_t{8}, size_t{8} + bytes.size() % 29, size_t{1} << 20}) {
      for (vindral::ByteLoop loop : {vindral::ByteLoop::Plain, vindral::ByteLoop::Sse2, vindral::ByteLoop::Avx2}) {
        vindral::StreamOptions options;
        options.stretchBytes = stretch;
        options.loop = loop;
        if (AppendFile(path, codePage, options) != expected) Fail("the stretches read another text", bytes, codePage);
      }
    }
  }
}

// Text to bytes.
void CheckOutput(TextView text, const char* codePage) {
  const std::string bytes = Encoded(codePage, text, vindral::AsciiCopy::Plain);
  for (vindral::AsciiCopy copy : {vindral::AsciiCopy::Sse2, vindral::AsciiCopy::Avx2, vindral::WidestAsciiCopy()})
    if (Encoded(codePage, text, copy) != bytes) Fail("the copy loops disagree", bytes, codePage);

  const std::string_view name(codePage);
  Text back;
  if (name.empty()) {
    bool multiByte;
    if (!DecodedUtf8(bytes, back, multiByte)) Fail("UTF-8 out is not well-formed", bytes, codePage);
  } else if (name == "windows-1252") {
    if (text.find(u'&') != TextView::npos) return;  // a reference would be ambiguous
    back = WithoutReferences(bytes, [](std::string_view b) { return automation::DecodeAnsi(b); });
  } else if (name == "UTF-16LE") {
    back = Units(bytes, false);
  } else {
    return;  // ICU's code pages: the copy loops agreeing is what is checked
  }
  if (back != WellFormed(text)) Fail("the text did not come back", bytes, codePage);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pick = data[0] % std::size(kCodePages);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckInput(bytes, pick);
  CheckDecoderLoops(bytes);
  CheckStretches(bytes, pick);

  const Text units = Units(bytes, false);
  for (const char* codePage : {"", "windows-1252", "UTF-16LE"}) CheckOutput(units, codePage);
  if (pick != kUnknown && pick != 0) {
    try {
      CheckOutput(units, kCodePages[pick]);
    } catch (const automation::Error&) {
      Fail("encoding failed", bytes, kCodePages[pick]);
    }
  }
  return 0;
}
