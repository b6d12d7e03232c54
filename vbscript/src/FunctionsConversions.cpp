// Conversion functions: the C* family, Hex and Oct, and Fix, Int and Round keeping the subtype.
#include <charconv>
#include <cmath>

#include "FunctionsSupport.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
using automation::VarType;
namespace errors = automation::errors;

const Variant& Value(Arguments args, Variant& holder) { return ValueOf(args, 0, holder); }

// CStr, CInt, ...: the argument's value converted by one of the run time's conversions; texts are
// read, and CStr writes, the locale's way.
template <Variant (*Convert)(const Variant&)>
Variant Converted(Context& context, Arguments args) {
  Variant h;
  return Convert(LocalNumberSource(context.locale, Value(args, h)));
}
Variant CStr(Context& context, Arguments args) {
  Variant h;
  return Variant(LocalText(context.locale, Value(args, h)));
}
constexpr auto CInt = Converted<[](const Variant& v) { return Variant(v.ToInteger()); }>;
constexpr auto CLng = Converted<[](const Variant& v) { return Variant(v.ToLong()); }>;
constexpr auto CDbl = Converted<[](const Variant& v) { return Variant(v.ToDouble()); }>;
constexpr auto CSng = Converted<[](const Variant& v) { return Variant(v.ToSingle()); }>;
constexpr auto CBool = Converted<[](const Variant& v) { return Variant(v.ToBool()); }>;
// True is all bits set: 255 as a Byte.
constexpr auto CByte = Converted<[](const Variant& v) {
  if (v.Type() == VarType::Boolean) return Variant(static_cast<uint8_t>(v.RawBool() ? 255 : 0));
  return Variant(v.ToByte());
}>;
Variant CDate(Context& context, Arguments args) {
  Variant h;
  return Variant::Date(LocalDate(context.locale, Value(args, h)));
}
constexpr auto CCur = Converted<[](const Variant& v) { return Variant::Currency(v.ToCurrency()); }>;

// The bits Hex and Oct show: Integers and Booleans as 16 bits, Bytes as 8, everything else as a Long.
uint32_t RadixBits(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return 0;
    case VarType::Boolean:
    case VarType::Integer: return static_cast<uint16_t>(v.RawInteger());
    case VarType::Byte: return v.RawByte();
    default: return static_cast<uint32_t>(v.ToLong());
  }
}

Variant InRadix(Arguments args, int shift) {
  Variant h;
  const Variant& v = Value(args, h);
  if (v.IsNull()) return v;
  uint32_t bits = RadixBits(v);
  const uint32_t mask = (1u << shift) - 1;
  char16_t digits[12];
  size_t n = 0;
  do {
    digits[n++] = u"0123456789ABCDEF"[bits & mask];
    bits >>= shift;
  } while (bits);
  return Variant(Text(std::reverse_iterator(digits + n), std::reverse_iterator(digits)));
}

Variant Hex(Context&, Arguments args) { return InRadix(args, 4); }
Variant Oct(Context&, Arguments args) { return InRadix(args, 3); }

// Fix and Int keep whole-number subtypes as they are and cut the fraction of the others.
template <class Cut>
Variant WholePart(Arguments args, Cut cut) {
  Variant h;
  const Variant& v = Value(args, h);
  switch (v.Type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant(int16_t{0});
    case VarType::Boolean: return Variant(static_cast<int16_t>(v.RawInteger()));
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Single: return Variant(static_cast<float>(cut(static_cast<double>(v.RawSingle()))));
    case VarType::Date: return Variant::Date(cut(v.RawDouble()));
    case VarType::Currency:
      return Variant::Currency(static_cast<int64_t>(cut(static_cast<double>(v.RawCurrency()) / 10000.0)) * 10000);
    default: return Variant(cut(v.ToDouble()));
  }
}

Variant Fix(Context&, Arguments args) {
  return WholePart(args, [](double d) { return std::trunc(d); });
}
Variant Int(Context&, Arguments args) {
  return WholePart(args, [](double d) { return std::floor(d); });
}

// Banker's rounding to `digits` decimals. The scaled value is read at 15 significant digits first, so
// that a decimal half such as 2.675 (stored as 2.67499999...) rounds as written.
double RoundToDigits(double value, int digits) {
  if (digits > 22 || !std::isfinite(value)) return value;
  const double scale = std::pow(10.0, digits);
  double scaled = value * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;
  char buffer[32];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::general, 15);
  std::from_chars(buffer, written.ptr, scaled);
  return automation::RoundHalfEven(scaled) / scale;
}

Variant Round(Context&, Arguments args) {
  const int32_t digits = OptionalLong(args, 1, 0);
  if (digits < 0) Raise(errors::InvalidProcedureCall);
  Variant h;
  const Variant& v = Value(args, h);
  switch (v.Type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant(int16_t{0});
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Single:
      return Variant(static_cast<float>(RoundToDigits(static_cast<double>(v.RawSingle()), digits)));
    case VarType::Currency: {
      const double rounded = RoundToDigits(static_cast<double>(v.RawCurrency()) / 10000.0, digits);
      return Variant::Currency(static_cast<int64_t>(std::nearbyint(rounded * 10000.0)));
    }
    case VarType::Date: return Variant::Date(RoundToDigits(v.RawDouble(), digits));
    default: return Variant(RoundToDigits(v.ToDouble(), digits));
  }
}

const FunctionDef kFunctions[] = {
    {u"CStr", 1, 1, CStr},   {u"CInt", 1, 1, CInt},   {u"CLng", 1, 1, CLng},   {u"CDbl", 1, 1, CDbl},
    {u"CSng", 1, 1, CSng},   {u"CBool", 1, 1, CBool}, {u"CByte", 1, 1, CByte}, {u"CDate", 1, 1, CDate},
    {u"CCur", 1, 1, CCur},   {u"Hex", 1, 1, Hex},     {u"Oct", 1, 1, Oct},     {u"Fix", 1, 1, Fix},
    {u"Int", 1, 1, Int},     {u"Round", 1, 2, Round},
};

}  // namespace

std::span<const FunctionDef> ConversionFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
