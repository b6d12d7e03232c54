// Byte-string functions: LenB, AscB, ChrB, LeftB, RightB, MidB, InStrB on the bytes of the text as
// strings hold it, two per UTF-16 unit, low byte first. A result with an odd byte count keeps its
// last byte as a unit of its own, since a string here holds whole units.
#include <string>

#include "FunctionsSupport.h"
#include "automation/TextCase.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
namespace errors = automation::errors;

// A text argument as bytes; false for Null.
bool LoadBytes(Arguments args, size_t i, std::string& bytes) {
  Variant holder;
  const Variant& v = ValueOf(args, i, holder);
  if (v.IsNull()) return false;
  Text storage;
  TextView text = TextOf(v, storage);
  bytes.resize(text.size() * 2);
  for (size_t k = 0; k < text.size(); ++k) {
    bytes[2 * k] = static_cast<char>(text[k] & 0xFF);
    bytes[2 * k + 1] = static_cast<char>(text[k] >> 8);
  }
  return true;
}

size_t CountOf(Arguments args, size_t i) {
  const int32_t value = LongOf(args, i);
  if (value < 0) Raise(errors::InvalidProcedureCall);
  return static_cast<size_t>(value);
}

size_t PositionOf(Arguments args, size_t i) {
  const int32_t value = LongOf(args, i);
  if (value < 1) Raise(errors::InvalidProcedureCall);
  return static_cast<size_t>(value);
}

Text UnitsOf(std::string_view bytes) {
  Text text((bytes.size() + 1) / 2, u'\0');
  for (size_t k = 0; k < bytes.size(); ++k) {
    auto byte = static_cast<char16_t>(static_cast<uint8_t>(bytes[k]));
    text[k / 2] = static_cast<char16_t>(text[k / 2] | (k % 2 ? byte << 8 : byte));
  }
  return text;
}

Variant Decoded(std::string_view bytes) { return Variant(UnitsOf(bytes)); }

Variant LenB(Context&, Arguments args) {
  std::string bytes;
  if (!LoadBytes(args, 0, bytes)) return Variant::Null();
  return Variant(static_cast<int32_t>(bytes.size()));
}

Variant AscB(Context&, Arguments args) {
  std::string bytes;
  if (!LoadBytes(args, 0, bytes)) Raise(errors::InvalidUseOfNull);
  if (bytes.empty()) Raise(errors::InvalidProcedureCall);
  return Variant(static_cast<uint8_t>(bytes[0]));
}

Variant ChrB(Context&, Arguments args) {
  const int32_t code = LongOf(args, 0);
  if (code < 0 || code > 255) Raise(errors::Overflow);
  const char byte = static_cast<char>(static_cast<uint8_t>(code));
  return Decoded(std::string_view(&byte, 1));
}

Variant LeftB(Context&, Arguments args) {
  const size_t length = CountOf(args, 1);
  std::string bytes;
  if (!LoadBytes(args, 0, bytes)) return Variant::Null();
  return Decoded(std::string_view(bytes).substr(0, length));
}

Variant RightB(Context&, Arguments args) {
  const size_t length = CountOf(args, 1);
  std::string bytes;
  if (!LoadBytes(args, 0, bytes)) return Variant::Null();
  return Decoded(std::string_view(bytes).substr(bytes.size() - std::min(length, bytes.size())));
}

Variant MidB(Context&, Arguments args) {
  const size_t start = PositionOf(args, 1);
  const size_t length = Given(args, 2) ? CountOf(args, 2) : std::string_view::npos;
  std::string bytes;
  if (!LoadBytes(args, 0, bytes)) return Variant::Null();
  if (start > bytes.size()) return Variant(Text());
  return Decoded(std::string_view(bytes).substr(start - 1, length));
}

// InStrB([start,] string1, string2[, compare]); a text comparison folds the case of both first.
Variant InStrB(Context&, Arguments args) {
  const bool hasStart = args.size() >= 3;
  const size_t first = hasStart ? 1 : 0;
  const size_t start = hasStart && Given(args, 0) ? PositionOf(args, 0) : 1;
  const bool text = TextCompareOf(args, first + 2);
  std::string haystackBytes, needleBytes;
  const bool haystackGiven = LoadBytes(args, first, haystackBytes);
  const bool needleGiven = LoadBytes(args, first + 1, needleBytes);
  if (!haystackGiven || !needleGiven) return Variant::Null();
  if (haystackBytes.empty() || start > haystackBytes.size()) return Variant(int32_t{0});
  if (needleBytes.empty()) return Variant(static_cast<int32_t>(start));
  if (text) {
    auto fold = [](std::string& bytes) {
      Text units = automation::ToLower(UnitsOf(bytes));
      for (size_t k = 0; k < units.size(); ++k) {
        bytes[2 * k] = static_cast<char>(units[k] & 0xFF);
        if (2 * k + 1 < bytes.size()) bytes[2 * k + 1] = static_cast<char>(units[k] >> 8);
      }
    };
    fold(haystackBytes);
    fold(needleBytes);
  }
  const size_t at = haystackBytes.find(needleBytes, start - 1);
  return Variant(static_cast<int32_t>(at == std::string::npos ? 0 : at + 1));
}

const FunctionDef kFunctions[] = {
    {u"LenB", 1, 1, LenB},     {u"AscB", 1, 1, AscB},     {u"ChrB", 1, 1, ChrB},     {u"LeftB", 2, 2, LeftB},
    {u"RightB", 2, 2, RightB}, {u"MidB", 2, 3, MidB},     {u"InStrB", 2, 4, InStrB},
};

}  // namespace

std::span<const FunctionDef> ByteFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
