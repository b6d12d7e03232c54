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
      return n > INT16_MAX ? Variant(n) : Variant(static_cast<int16_t>(n));
    }
    case VarType::Long: {
      const int64_t n = std::abs(static_cast<int64_t>(v.RawLong()));
      return n > INT32_MAX ? Variant(static_cast<double>(n)) : Variant(static_cast<int32_t>(n));
    }
    case VarType::Single: return Variant(std::fabs(v.RawSingle()));
    case VarType::Currency:
      if (v.RawCurrency() == INT64_MIN) Raise(errors::Overflow);
      return Variant::Currency(std::abs(v.RawCurrency()));
    case VarType::Date: return Variant::Date(std::fabs(v.RawDouble()));
    default: return Variant(std::fabs(v.ToDouble()));
  }
}

Variant Sgn(Context&, Arguments args) {
  Variant h;
  const double d = ValueOf(args, 0, h).ToDouble();
  return Variant(static_cast<int16_t>(d < 0 ? -1 : (d > 0 ? 1 : 0)));
}

double Number(Arguments args) {
  Variant h;
  return ValueOf(args, 0, h).ToDouble();
}

Variant Checked(double result) {
  if (std::isnan(result)) Raise(errors::InvalidProcedureCall);
  if (std::isinf(result)) Raise(errors::Overflow);
  return Variant(result);
}

Variant Sqr(Context&, Arguments args) {
  const double d = Number(args);
  if (d < 0) Raise(errors::InvalidProcedureCall);
  return Variant(std::sqrt(d));
}

Variant Exp(Context&, Arguments args) { return Checked(std::exp(Number(args))); }

Variant Log(Context&, Arguments args) {
  const double d = Number(args);
  if (d <= 0) Raise(errors::InvalidProcedureCall);
  return Variant(std::log(d));
}

Variant Sin(Context&, Arguments args) { return Checked(std::sin(Number(args))); }
Variant Cos(Context&, Arguments args) { return Checked(std::cos(Number(args))); }
Variant Tan(Context&, Arguments args) { return Checked(std::tan(Number(args))); }
Variant Atn(Context&, Arguments args) { return Checked(std::atan(Number(args))); }

float NextRandom(Context& context) {
  // 24 random bits fill a Single's mantissa exactly, so the result stays below 1.
  context.lastRandom = static_cast<float>(context.random() >> 8) / 16777216.0f;
  return context.lastRandom;
}

// Rnd: a negative argument restarts the sequence from that number, zero repeats the last number.
Variant Rnd(Context& context, Arguments args) {
  if (Given(args, 0)) {
    Variant h;
    const float n = ValueOf(args, 0, h).ToSingle();
    if (n == 0) return Variant(context.lastRandom);
    if (n < 0) context.random.seed(std::bit_cast<uint32_t>(n));
  }
  return Variant(NextRandom(context));
}

Variant Randomize(Context& context, Arguments args) {
  uint64_t seed;
  if (Given(args, 0)) {
    Variant h;
    seed = std::bit_cast<uint64_t>(ValueOf(args, 0, h).ToDouble());
  } else {
    seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  context.random.seed(static_cast<uint32_t>(seed ^ (seed >> 32)));
  return Variant();
}

Variant RGB(Context&, Arguments args) {
  int32_t color = 0;
  for (size_t i = 0; i < 3; ++i) {
    const int32_t part = LongOf(args, i);
    if (part < 0) Raise(errors::InvalidProcedureCall);
    color |= std::min(part, 255) << (8 * i);
  }
  return Variant(color);
}

const FunctionDef kFunctions[] = {
    {u"Abs", 1, 1, Abs}, {u"Sgn", 1, 1, Sgn}, {u"Sqr", 1, 1, Sqr},        {u"Exp", 1, 1, Exp},
    {u"Log", 1, 1, Log}, {u"Sin", 1, 1, Sin}, {u"Cos", 1, 1, Cos},        {u"Tan", 1, 1, Tan},
    {u"Atn", 1, 1, Atn}, {u"Rnd", 0, 1, Rnd}, {u"Randomize", 0, 1, Randomize}, {u"RGB", 3, 3, RGB},
};

}  // namespace

std::span<const FunctionDef> MathFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
