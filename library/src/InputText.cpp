#include "vindral/InputText.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "FileHelpers.h"
#include "ParallelConversion.h"
#include "SourceDecoder.h"
#include "StreamedInput.h"
#include "automation/CodePage.h"
#include "automation/Error.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

// Units as they stand, lone surrogate halves kept; an odd last byte becomes U+FFFD.
Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
  Text text((bytes.size() + 1) / 2, u'\uFFFD');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    text[k / 2] = static_cast<char16_t>(bigEndian ? (p[k] << 8) | p[k + 1] : p[k] | (p[k + 1] << 8));
  }
  return text;
}

// Which threads a decoding may use: several only for an input large enough to pay for them.
SourceDecoder::Options DecoderOptions(size_t bytes) { return SourceDecoder::Options{ConversionWorkers(bytes)}; }

// `decoded` with its line ends settled, written at room(units).
template <class Room>
TextView WriteWithCrLf(TextView decoded, Room& room) {
  const size_t units = UnitsWithCrLf(decoded);
  char16_t* out = room(units);
  CopyWithCrLf(decoded, out);
  return TextView(out, units);
}

template <class Room>
TextView WriteDecoded(const SourceDecoder& decoder, ByteForm form, Room& room) {
  const size_t units = decoder.Units(form);
  char16_t* out = room(units);
  decoder.DecodeInto(form, out);
  return TextView(out, units);
}

// The source's text by the input rules, its line ends settled, written at `room(units)`, which
// gives room for that many units; every source's text is final here.
template <class Room>
TextView DecodeInput(std::string_view bytes, std::string_view codePage, Room room) {
  if (bytes.starts_with(kUtf8Mark)) {
    const std::string_view rest = bytes.substr(kUtf8Mark.size());
    const SourceDecoder decoder(rest, DecoderOptions(rest.size()));
    if (decoder.Utf8() != Utf8Check::Invalid) return WriteDecoded(decoder, ByteForm::Utf8, room);
    // ICU replaces what is broken with U+FFFD.
    return WriteWithCrLf(automation::DecodeWith(rest, "UTF-8"), room);
  }
  if (bytes.starts_with(kUtf16LittleMark))
    return WriteWithCrLf(DecodeUtf16(bytes.substr(kUtf16LittleMark.size()), false), room);
  if (bytes.starts_with(kUtf16BigMark))
    return WriteWithCrLf(DecodeUtf16(bytes.substr(kUtf16BigMark.size()), true), room);
  if (!codePage.empty() && !automation::NamesAnsiCodePage(codePage))
    return WriteWithCrLf(automation::DecodeWith(bytes, codePage), room);
  const SourceDecoder decoder(bytes, DecoderOptions(bytes.size()));
  if (!codePage.empty()) return WriteDecoded(decoder, ByteForm::Windows1252, room);  // named, but our own loops
  // ASCII alone says nothing about the code page, so it takes one multi-byte sequence to choose UTF-8.
  return WriteDecoded(decoder, decoder.Utf8() == Utf8Check::MultiByte ? ByteForm::Utf8 : ByteForm::Windows1252,
                      room);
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
  Text text;
  DecodeInput(bytes, codePage, [&](size_t units) {
    text.resize(units);
    return text.data();
  });
  return text;
}

void RaiseNulCharacters(TextView name) {
  automation::Raise(kInvalidFileFormat, u"Invalid file format: " + files::SpelledPath(name) +
                                            u" holds NUL characters, which no VB source does (a binary file, or "
                                            u"UTF-16 text without a byte-order mark)");
}

namespace {

// Whether `text` holds U+0000: whole blocks without an early exit, which the compiler vectorizes.
bool HoldsNul(TextView text) {
  constexpr size_t kBlock = 64;
  const char16_t* p = text.data();
  size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    unsigned nul = 0;
    for (size_t k = 0; k < kBlock; ++k) nul |= p[i + k] == 0;
    if (nul) return true;
  }
  for (; i < text.size(); ++i)
    if (p[i] == 0) return true;
  return false;
}

// Whether `text`, decoded from `bytes` by DecodeInput, holds U+0000. UTF-8 and the single-byte
// page make it of a 0 byte and of nothing else, so there the bytes (half the size, and searched
// by memchr) tell.
bool DecodedHoldsNul(std::string_view bytes, std::string_view codePage, TextView text) {
  const bool byteForm = bytes.starts_with(kUtf8Mark) ||
                        (!bytes.starts_with(kUtf16LittleMark) && !bytes.starts_with(kUtf16BigMark) &&
                         (codePage.empty() || automation::NamesAnsiCodePage(codePage)));
  return byteForm ? bytes.find('\0') != std::string_view::npos : HoldsNul(text);
}

// AppendInputText; with a `name`, a text that holds NUL characters is refused before it counts.
void AppendDecoded(StringBuilder& builder, std::string_view bytes, std::string_view codePage, const TextView* name) {
  const TextView text = DecodeInput(bytes, codePage, [&](size_t units) {
    // Too long for the builder's 32-bit count: said before the room is made and filled.
    if (units > static_cast<size_t>(INT32_MAX - builder.Length() * 2) / 2)
      automation::Raise(automation::errors::Overflow);
    char16_t* room = builder.AppendRoom(units);
    return room;
  });
  if (name && DecodedHoldsNul(bytes, codePage, text)) RaiseNulCharacters(*name);
  builder.CommitAppend(text.size());
}

}  // namespace

void AppendInputText(StringBuilder& builder, std::string_view bytes, std::string_view codePage) {
  AppendDecoded(builder, bytes, codePage, nullptr);
}

void AppendInputText(StringBuilder& builder, std::string_view bytes, std::string_view codePage, TextView name) {
  AppendDecoded(builder, bytes, codePage, &name);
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
  if (HoldsNul(text)) RaiseNulCharacters(name);
}

Text ReadInputFile(TextView path, std::string_view codePage) {
  RefuseFolder(path);
  Text text = InputTextFromBytes(files::ReadBytes(path), codePage);
  RefuseNulCharacters(text, path);
  return text;
}

void AppendInputFile(StringBuilder& builder, TextView path, std::string_view codePage) {
  AppendInputFileWith(builder, path, codePage, StreamOptions());
}

void AppendInputFileWith(StringBuilder& builder, TextView path, std::string_view codePage,
                         const StreamOptions& options) {
  AppendOpenedInputFile(builder, *OpenInputFile(path), path, codePage, options);
}

std::unique_ptr<files::InputFile> OpenInputFile(TextView path) {
  RefuseFolder(path);
  return std::make_unique<files::InputFile>(path);
}

void AppendOpenedInputFile(StringBuilder& builder, files::InputFile& file, TextView path, std::string_view codePage,
                           const StreamOptions& options) {
  // A regular file need not be held whole: its stretches are decoded as read, on one worker or several.
  if (options.stream && file.Regular()) {
    switch (AppendStreamed(builder, file, codePage, options)) {
      case StreamOutcome::Appended:
        return;
      case StreamOutcome::HoldsNul:
        RaiseNulCharacters(path);
      case StreamOutcome::NeedsWholeFile:
        break;
    }
  }
  // The threads go to work only on a file large enough for them.
  AppendDecoded(builder, file.ReadAll(ConversionWorkers(files::kParallelReadBytes)), codePage, &path);
}

}  // namespace vindral
