// Mathematical functions: Abs and Sgn by subtype, the Double functions, Rnd and Randomize, RGB.
#include <bit>
#include <chrono>
#include <cmath>

#include "FunctionsSupport.h"

namespace vbscript::builtins {
namespace {

using automation::Raise;
using automation::VarType;
namespace errors = automation::errors;

// Keeps the argument's subtype where the result fits and otherwise moves to a wider one. Null
// stays Null and Empty counts as an Integer 0.
Variant Abs(Context&, Arguments args) {
  Variant h;
  const Variant& v = ValueOf(args, 0, h);
  switch (v.Type()) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant(int16_t{0});
    case VarType::Byte: return v;
    case VarType::Boolean:
    case VarType::Integer: {
      const int32_t n = std::abs(static_cast<int32_t>(v.RawInteger()));
      // -32768 has no positive Integer counterpart, so 32768 is returned as a Long.
      return n > INT16_MAX ? Variant(n) : Variant(static_cast<int16_t>(n));
    }
    case VarType::Long: {
      // Widened to 64 bits first because the absolute value of -2147483648 does not fit in 32;
      // that one result is returned as a Double.
      const int64_t n = std::abs(static_cast<int64_t>(v.RawLong()));
      return n > INT32_MAX ? Variant(static_cast<double>(n)) : Variant(static_cast<int32_t>(n));
    }
    case VarType::Single: return Variant(std::fabs(v.RawSingle()));
    case VarType::Currency:
      // Currency has no wider subtype to move to, so its lowest value overflows.
      if (v.RawCurrency() == INT64_MIN) Raise(errors::Overflow);
      return Variant::Currency(std::abs(v.RawCurrency()));
    // A Date is held as a Double, so the sign is dropped there and the result is wrapped as a Date
    // again.
    case VarType::Date: return Variant::Date(std::fabs(v.RawDouble()));
    default: return Variant(std::fabs(v.ToDouble()));
  }
}

Variant Sgn(Context&, Arguments args) {
  Variant h;
  const double d = ValueOf(args, 0, h).ToDouble();
  return Variant(static_cast<int16_t>(d < 0 ? -1 : (d > 0 ? 1 : 0)));
}

// Returns a plain double, so nothing refers to the local holder once the call ends.
double Number(Arguments args) {
  Variant h;
  return ValueOf(args, 0, h).ToDouble();
}

// Turns floating-point outcomes into script errors: NaN is an invalid call and infinity an
// overflow, as with Exp(710).
Variant Checked(double result) {
  if (std::isnan(result)) Raise(errors::InvalidProcedureCall);
  if (std::isinf(result)) Raise(errors::Overflow);
  return Variant(result);
}

Variant Sqr(Context&, Arguments args) {
  const double d = Number(args);
  // Tested beforehand because the square root of a negative number would be NaN.
  if (d < 0) Raise(errors::InvalidProcedureCall);
  return Variant(std::sqrt(d));
}

Variant Exp(Context&, Arguments args) { return Checked(std::exp(Number(args))); }

Variant Log(Context&, Arguments args) {
  const double d = Number(args);
  // Zero is refused along with negative numbers, as its logarithm would be minus infinity.
  if (d <= 0) Raise(errors::InvalidProcedureCall);
  return Variant(std::log(d));
}

Variant Sin(Context&, Arguments args) { return Checked(std::sin(Number(args))); }
Variant Cos(Context&, Arguments args) { return Checked(std::cos(Number(args))); }
Variant Tan(Context&, Arguments args) { return Checked(std::tan(Number(args))); }
Variant Atn(Context&, Arguments args) { return Checked(std::atan(Number(args))); }

// The 24-bit linear congruential generator scripts have always had, so seeded runs repeat theirs.
constexpr uint32_t kRandomMultiplier = 0x43FD43FD;
constexpr uint32_t kRandomIncrement = 0xC39EC3;
// Keeps the seed to 24 bits. The 32-bit product may wrap, which does not disturb its low 24 bits.
constexpr uint32_t kRandomMask = 0xFFFFFF;

// Rnd: a negative argument restarts the sequence from that number, zero repeats the last number.
Variant Rnd(Context& context, Arguments args) {
  // A call without an argument acts like any positive number and moves the sequence on by one
  // step.
  float n = 1;
  if (Given(args, 0)) {
    Variant h;
    n = ValueOf(args, 0, h).ToSingle();
  }
  // A reference, so the new seed stays in the context for the next call.
  uint32_t& seed = context.randomSeed;
  if (n < 0) {
    const uint32_t bits = std::bit_cast<uint32_t>(n);
    // Folds the top byte in before the mask cuts it off, so sign and exponent still count. For -1
    // the bits are 0xBF800000, and adding 0xBF leaves a seed of 0x8000BF.
    seed = (bits + (bits >> 24)) & kRandomMask;
  }
  // A negative argument takes this step too, after its reseed. Zero skips it, so the last number
  // comes out again.
  if (n != 0) seed = (seed * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  // 24 bits fill a Single's mantissa exactly, so the result stays below 1.
  return Variant(static_cast<float>(seed) / 16777216.0f);
}

// Randomize mixes the number into the middle bits of the current seed; the low byte stays, so the
// same number twice does not restart the sequence.
Variant Randomize(Context& context, Arguments args) {
  double number;
  if (Given(args, 0)) {
    Variant h;
    number = ValueOf(args, 0, h).ToDouble();
  } else {
    using namespace std::chrono;
    number = duration<double>(system_clock::now().time_since_epoch()).count();
    // The remainder is the seconds since midnight UTC, narrowed to Single precision before its
    // bits are used.
    number = static_cast<float>(std::fmod(number, 86400.0));
  }
  const auto high = static_cast<uint32_t>(std::bit_cast<uint64_t>(number) >> 32);
  // Folds the upper half of the double into 16 bits above the low byte. For 1 the high word is
  // 0x3FF00000, which gives 0x3FF000. Calling Rnd with a negative number first fixes the low byte
  // as well and so makes a run repeatable.
  const uint32_t mixed = ((high & 0xFFFF) ^ (high >> 16)) << 8;
  context.randomSeed = (context.randomSeed & 0xFF) | mixed;
  return Variant();
}

// Red goes into the lowest byte, then green and blue. Parts above 255 are cut to 255, so RGB(300,
// 128, 0) is 255 + 128 * 256 = 33023.
Variant RGB(Context&, Arguments args) {
  int32_t color = 0;
  for (size_t i = 0; i < 3; ++i) {
    const int32_t part = LongOf(args, i);
    if (part < 0) Raise(errors::InvalidProcedureCall);
    color |= std::min(part, 255) << (8 * i);
  }
  return Variant(color);
}

// The loop in RGB reads arguments 0 to 2, hence exactly three. Rnd and Randomize test for their
// optional argument themselves.
const FunctionDef kFunctions[] = {
    {u"Abs", 1, 1, Abs}, {u"Sgn", 1, 1, Sgn}, {u"Sqr", 1, 1, Sqr},        {u"Exp", 1, 1, Exp},
    {u"Log", 1, 1, Log}, {u"Sin", 1, 1, Sin}, {u"Cos", 1, 1, Cos},        {u"Tan", 1, 1, Tan},
    {u"Atn", 1, 1, Atn}, {u"Rnd", 0, 1, Rnd}, {u"Randomize", 0, 1, Randomize}, {u"RGB", 3, 3, RGB},
};

}  // namespace

std::span<const FunctionDef> MathFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
