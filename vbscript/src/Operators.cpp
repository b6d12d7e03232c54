#include "Operators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "RunLimits.h"
#include "automation/Error.h"
#include "automation/TextCase.h"

namespace vbscript::ops {

using automation::Raise;
using automation::Text;
using automation::TextView;
using automation::VarType;
namespace errors = automation::errors;

namespace {

// Arithmetic result kinds in promotion order; an operation takes the higher kind of its operands.
enum class Rank { Empty, Byte, Integer, Long, Single, Double, Currency, Date };

// One arithmetic operand: its kind plus its value in the representation that kind computes in.
struct Number {
  Rank rank;
  int64_t integer = 0;   // Empty, Byte, Integer, Long
  double real = 0;       // every kind (Currency unscaled)
  int64_t currency = 0;  // Currency, scaled by 10000
};

constexpr double kMinDate = -657434.0;           // 1 January 100
constexpr double kMaxDate = 2958465.99999999;    // 31 December 9999, 23:59:59

// Objects reaching an operator have no default value left to give: Nothing is 91, others 13.
[[noreturn]] void RaiseForOperand(const Variant& v) {
  if (v.IsNothing()) Raise(errors::ObjectVariableNotSet);
  Raise(errors::TypeMismatch);
}

Number Integral(Rank rank, int64_t value) {
  Number n{rank};
  n.integer = value;
  n.real = static_cast<double>(value);
  n.currency = value * 10000;
  return n;
}

Number Real(Rank rank, double value) {
  Number n{rank};
  n.real = value;
  return n;
}

Number ToNumber(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return Integral(Rank::Empty, 0);
    case VarType::Boolean: return Integral(Rank::Integer, v.RawBool() ? -1 : 0);
    case VarType::Byte: return Integral(Rank::Byte, v.RawByte());
    case VarType::Integer: return Integral(Rank::Integer, v.RawInteger());
    case VarType::Long: return Integral(Rank::Long, v.RawLong());
    case VarType::Single: return Real(Rank::Single, v.RawSingle());
    case VarType::Double: return Real(Rank::Double, v.RawDouble());
    case VarType::Date: return Real(Rank::Date, v.RawDouble());
    case VarType::Currency: {
      Number n{Rank::Currency};
      n.currency = v.RawCurrency();
      n.real = static_cast<double>(n.currency) / 10000.0;
      return n;
    }
    case VarType::String: return Real(Rank::Double, v.ToDouble());
    case VarType::Object:
      if (v.RawObject()) return ToNumber(v.Dereferenced());
      RaiseForOperand(v);
    default: RaiseForOperand(v);
  }
}

int64_t ToScaledCurrency(const Number& n) {
  if (n.rank == Rank::Currency) return n.currency;
  double scaled = std::nearbyint(n.real * 10000.0);
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) Raise(errors::Overflow);
  return static_cast<int64_t>(scaled);
}

Rank Promote(Rank a, Rank b) {
  // A Single cannot hold every Long exactly, so the pair computes in Double.
  if ((a == Rank::Single && b == Rank::Long) || (a == Rank::Long && b == Rank::Single)) return Rank::Double;
  return std::max(a, b);
}

// The smallest integer subtype from `rank` up that holds `value`; Double beyond Long.
Variant FitInteger(int64_t value, Rank rank) {
  if (rank == Rank::Byte && value >= 0 && value <= 255) return Variant(static_cast<uint8_t>(value));
  if (rank <= Rank::Integer && value >= INT16_MIN && value <= INT16_MAX)
    return Variant(static_cast<int16_t>(value));
  if (value >= INT32_MIN && value <= INT32_MAX) return Variant(static_cast<int32_t>(value));
  return Variant(static_cast<double>(value));
}

Variant FitDouble(double value) {
  if (!std::isfinite(value)) Raise(errors::Overflow);
  return Variant(value);
}

Variant FitSingle(double value) {
  if (!std::isfinite(value)) Raise(errors::Overflow);
  if (std::fabs(value) > std::numeric_limits<float>::max()) return Variant(value);
  return Variant(static_cast<float>(value));
}

Variant FitDate(double value) {
  if (!(value >= kMinDate && value <= kMaxDate)) Raise(errors::Overflow);
  return Variant::Date(value);
}

Variant FitCurrency(__int128 scaled) {
  if (scaled > INT64_MAX || scaled < INT64_MIN) Raise(errors::Overflow);
  return Variant::Currency(static_cast<int64_t>(scaled));
}

enum class Additive { Plus, Minus };

Variant AddNumbers(const Number& a, const Number& b, Additive op) {
  const double sign = op == Additive::Plus ? 1.0 : -1.0;
  // Date - Date is the distance in days; any other pair with a Date stays a Date.
  if (op == Additive::Minus && a.rank == Rank::Date && b.rank == Rank::Date)
    return FitDouble(a.real - b.real);
  switch (Rank rank = Promote(a.rank, b.rank)) {
    case Rank::Empty:
    case Rank::Byte:
    case Rank::Integer:
    case Rank::Long:
      return FitInteger(op == Additive::Plus ? a.integer + b.integer : a.integer - b.integer, rank);
    case Rank::Single: return FitSingle(a.real + sign * b.real);
    case Rank::Double: return FitDouble(a.real + sign * b.real);
    case Rank::Currency: {
      __int128 x = ToScaledCurrency(a), y = ToScaledCurrency(b);
      return FitCurrency(op == Additive::Plus ? x + y : x - y);
    }
    case Rank::Date: return FitDate(a.real + sign * b.real);
  }
  Raise(errors::TypeMismatch);
}

// Integer operands of \, Mod and the logical operators: Byte, Integer or Long after banker's rounding.
struct Whole {
  Rank rank;
  int64_t value;
};

Whole ToWhole(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return {Rank::Integer, 0};
    case VarType::Boolean: return {Rank::Integer, v.RawBool() ? -1 : 0};
    case VarType::Byte: return {Rank::Byte, v.RawByte()};
    case VarType::Integer: return {Rank::Integer, v.RawInteger()};
    case VarType::Long: return {Rank::Long, v.RawLong()};
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
    case VarType::Currency:
    case VarType::String: return {Rank::Long, v.ToLong()};
    case VarType::Object:
      if (v.RawObject()) return ToWhole(v.Dereferenced());
      RaiseForOperand(v);
    default: RaiseForOperand(v);
  }
}

Variant FitWhole(int64_t value, Rank rank) {
  if (value < INT32_MIN || value > INT32_MAX) Raise(errors::Overflow);
  return FitInteger(value, rank);
}

// Logical operands: Booleans stay Booleans, the rest are whole numbers.
struct Logical {
  Rank rank;  // Empty here marks a Boolean
  int64_t bits;
  bool boolean;
};

Logical ToLogical(const Variant& v) {
  if (v.Type() == VarType::Boolean) return {Rank::Empty, v.RawBool() ? -1 : 0, true};
  // Empty is a Long 0 here: Not Empty is a Long -1.
  if (v.IsEmpty()) return {Rank::Long, 0, false};
  if (v.IsString()) {
    double d;
    if (!automation::ParseNumber(v.RawText(), d)) {
      bool b = v.ToBool();  // "True" / "False", else 13
      return {Rank::Empty, b ? -1 : 0, true};
    }
  }
  Whole w = ToWhole(v);
  return {w.rank, w.value, false};
}

template <class Combine>
Variant Bitwise(const Variant& a, const Variant& b, Combine combine) {
  Logical x = ToLogical(a), y = ToLogical(b);
  int64_t bits = combine(x.bits, y.bits);
  if (x.boolean && y.boolean) return Variant(bits != 0);
  Rank rank = std::max(x.boolean ? Rank::Integer : x.rank, y.boolean ? Rank::Integer : y.rank);
  // Integer and Byte results keep their width: ~ of a Byte stays within 0..255.
  if (rank == Rank::Byte) return Variant(static_cast<uint8_t>(bits & 0xFF));
  if (rank == Rank::Integer) return Variant(static_cast<int16_t>(bits));
  return Variant(static_cast<int32_t>(bits));
}

// The value of a non-Null logical operand, to decide the Null rules of And, Or and Imp.
int64_t LogicalBits(const Variant& v) { return ToLogical(v).bits; }

bool AllBitsSet(const Variant& v) {
  Logical l = ToLogical(v);
  if (l.boolean) return l.bits != 0;
  if (l.rank == Rank::Byte) return l.bits == 0xFF;
  return l.bits == -1;
}

enum class Kind { Null, Empty, Number, Text };

Kind KindOf(const Variant& v) {
  switch (v.Type()) {
    case VarType::Null: return Kind::Null;
    case VarType::Empty: return Kind::Empty;
    case VarType::String: return Kind::Text;
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
    case VarType::Currency: return Kind::Number;
    default: RaiseForOperand(v);
  }
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int CompareNumbers(const Variant& a, const Variant& b) {
  if (a.Type() == VarType::Currency && b.Type() == VarType::Currency)
    return a.RawCurrency() < b.RawCurrency() ? -1 : (a.RawCurrency() > b.RawCurrency() ? 1 : 0);
  double x = ToNumber(a).real, y = ToNumber(b).real;
  // A Single meets a Double at the Single's precision: CSng(0.1) = 0.1.
  if ((a.Type() == VarType::Single && b.Type() == VarType::Double) ||
      (a.Type() == VarType::Double && b.Type() == VarType::Single)) {
    x = static_cast<float>(x);
    y = static_cast<float>(y);
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}

int CompareTexts(TextView a, TextView b, bool textCompare) {
  int r = textCompare ? automation::CompareNoCase(a, b) : automation::CompareBinary(a, b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

TextView TextOrBlank(const Variant& v) { return v.IsString() ? TextView(v.RawText()) : TextView(); }

bool Holds(int order, Comparison op) {
  switch (op) {
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Less: return order < 0;
    case Comparison::Greater: return order > 0;
    case Comparison::LessEqual: return order <= 0;
    case Comparison::GreaterEqual: return order >= 0;
  }
  return false;
}

// Brings an object operand to its default value; the others pass through untouched.
const Variant& Plain(const Variant& v, Variant& holder) {
  if (!v.IsObject()) return v;
  if (!v.RawObject()) RaiseForOperand(v);
  holder = v.Dereferenced();
  return holder;
}

// The string side of a comparison brought to the type of a literal number or date.
Variant AsLiteralType(const Variant& text, const Variant& literal) {
  if (literal.Type() == VarType::Date) return Variant::Date(text.ToDate());
  return Variant(text.ToDouble());
}

// A literal number against a string compares as numbers, a literal string against a number as texts.
int CompareAgainstLiteral(const Variant& a, const Variant& b, bool aLiteral, bool bLiteral) {
  const Kind ka = KindOf(a), kb = KindOf(b);
  // A Boolean against a string compares with its text form: "True" = True.
  if (aLiteral || bLiteral) {
    if (a.Type() == VarType::Boolean && kb == Kind::Text) return CompareTexts(a.ToText(), b.RawText(), false);
    if (ka == Kind::Text && b.Type() == VarType::Boolean) return CompareTexts(a.RawText(), b.ToText(), false);
  }
  if (ka == Kind::Number && kb == Kind::Text && (aLiteral || bLiteral)) {
    if (aLiteral) return CompareNumbers(a, AsLiteralType(b, a));
    return CompareTexts(a.ToText(), b.RawText(), false);
  }
  if (ka == Kind::Text && kb == Kind::Number && (aLiteral || bLiteral)) {
    if (bLiteral) return CompareNumbers(AsLiteralType(a, b), b);
    return CompareTexts(a.RawText(), b.ToText(), false);
  }
  return CompareValues(a, b);
}

}  // namespace

Variant Add(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  if (x.IsString() && (y.IsString() || y.IsEmpty())) return Concat(x, y);
  if (x.IsEmpty() && y.IsString()) return y;
  return AddNumbers(ToNumber(x), ToNumber(y), Additive::Plus);
}

Variant Subtract(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  return AddNumbers(ToNumber(x), ToNumber(y), Additive::Minus);
}

Variant Multiply(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  Number m = ToNumber(x), n = ToNumber(y);
  // Dates multiply as plain numbers.
  if (m.rank == Rank::Date) m.rank = Rank::Double;
  if (n.rank == Rank::Date) n.rank = Rank::Double;
  switch (Rank rank = Promote(m.rank, n.rank)) {
    case Rank::Empty:
    case Rank::Byte:
    case Rank::Integer:
    case Rank::Long: return FitInteger(m.integer * n.integer, rank);
    case Rank::Single: return FitSingle(m.real * n.real);
    case Rank::Currency: {
      long double product = static_cast<long double>(ToScaledCurrency(m)) * ToScaledCurrency(n) / 10000.0L;
      if (!(std::fabs(product) < 9.2233720368547758e18L)) Raise(errors::Overflow);
      return Variant::Currency(static_cast<int64_t>(std::nearbyint(product)));
    }
    default: return FitDouble(m.real * n.real);
  }
}

Variant Divide(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  double dividend = ToNumber(x).real, divisor = ToNumber(y).real;
  if (divisor == 0) Raise(dividend == 0 || std::isnan(dividend) ? errors::Overflow : errors::DivisionByZero);
  return FitDouble(dividend / divisor);
}

Variant IntDivide(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  Whole m = ToWhole(x), n = ToWhole(y);
  if (n.value == 0) Raise(errors::DivisionByZero);
  return FitWhole(m.value / n.value, std::max(m.rank, n.rank));
}

Variant Modulo(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  Whole m = ToWhole(x), n = ToWhole(y);
  if (n.value == 0) Raise(errors::DivisionByZero);
  return FitWhole(m.value % n.value, std::max(m.rank, n.rank));
}

Variant Power(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  double base = ToNumber(x).real, exponent = ToNumber(y).real;
  if (base < 0 && exponent != std::trunc(exponent)) Raise(errors::InvalidProcedureCall);
  if (base == 0 && exponent < 0) Raise(errors::InvalidProcedureCall);
  double r = std::pow(base, exponent);
  if (std::isnan(r)) Raise(errors::InvalidProcedureCall);
  return FitDouble(r);
}

Variant Negate(const Variant& a) {
  Variant ha;
  const Variant& x = Plain(a, ha);
  if (x.IsNull()) return x;
  Number n = ToNumber(x);
  switch (n.rank) {
    case Rank::Empty:
    case Rank::Byte:
    case Rank::Integer: return FitInteger(-n.integer, Rank::Integer);
    case Rank::Long: return FitInteger(-n.integer, Rank::Long);
    case Rank::Single: return Variant(-static_cast<float>(n.real));
    case Rank::Double: return Variant(-n.real);
    case Rank::Currency: return FitCurrency(-static_cast<__int128>(n.currency));
    case Rank::Date: return FitDate(-n.real);
  }
  Raise(errors::TypeMismatch);
}

Variant Concat(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() && y.IsNull()) return Variant::Null();
  Text left, right;
  TextView lv = x.IsString() ? TextView(x.RawText()) : (x.IsNull() ? TextView() : TextView(left = x.ToText()));
  TextView rv = y.IsString() ? TextView(y.RawText()) : (y.IsNull() ? TextView() : TextView(right = y.ToText()));
  // The same ceiling as the built-ins: doubling a text in a loop ends with 14, not exhausted memory.
  if (lv.size() + rv.size() > (size_t{1} << 27)) Raise(errors::OutOfStringSpace);
  limits::ReserveMemory((lv.size() + rv.size()) * sizeof(char16_t));
  Text result;
  result.reserve(lv.size() + rv.size());
  result.append(lv).append(rv);
  return Variant(std::move(result));
}

Variant Not(const Variant& a) {
  Variant ha;
  const Variant& x = Plain(a, ha);
  if (x.IsNull()) return x;
  Logical l = ToLogical(x);
  if (l.boolean) return Variant(l.bits == 0);
  if (l.rank == Rank::Byte) return Variant(static_cast<uint8_t>(~l.bits & 0xFF));
  if (l.rank == Rank::Integer) return Variant(static_cast<int16_t>(~l.bits));
  return Variant(static_cast<int32_t>(~l.bits));
}

Variant And(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) {
    // Null And 0 is 0 whatever the Null stands for; anything else stays unknown.
    const Variant& other = x.IsNull() ? y : x;
    if (!other.IsNull() && LogicalBits(other) == 0) return Bitwise(other, other, [](int64_t, int64_t) { return 0; });
    return Variant::Null();
  }
  return Bitwise(x, y, [](int64_t p, int64_t q) { return p & q; });
}

Variant Or(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) {
    // Null Or True is True; as the automation run time does, Null Or any non-zero value is that value.
    const Variant& other = x.IsNull() ? y : x;
    if (!other.IsNull() && LogicalBits(other) != 0) return Bitwise(other, other, [](int64_t p, int64_t) { return p; });
    return Variant::Null();
  }
  return Bitwise(x, y, [](int64_t p, int64_t q) { return p | q; });
}

Variant Xor(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  return Bitwise(x, y, [](int64_t p, int64_t q) { return p ^ q; });
}

Variant Eqv(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  return Bitwise(x, y, [](int64_t p, int64_t q) { return ~(p ^ q); });
}

Variant Imp(const Variant& a, const Variant& b) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() && y.IsNull()) return Variant::Null();
  if (x.IsNull()) {
    // Null Imp True is True.
    if (AllBitsSet(y)) return Bitwise(y, y, [](int64_t p, int64_t) { return p; });
    return Variant::Null();
  }
  if (y.IsNull()) {
    // x Imp Null is (Not x) Or Null: the bits x lacks, when it lacks any.
    if (!AllBitsSet(x)) return Bitwise(x, x, [](int64_t p, int64_t) { return ~p; });
    return Variant::Null();
  }
  return Bitwise(x, y, [](int64_t p, int64_t q) { return ~p | q; });
}

Variant Compare(const Variant& a, const Variant& b, Comparison op) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  return Variant(Holds(CompareValues(x, y), op));
}

Variant Compare(const Variant& a, const Variant& b, Comparison op, bool aLiteral, bool bLiteral) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  if (x.IsNull() || y.IsNull()) return Variant::Null();
  return Variant(Holds(CompareAgainstLiteral(x, y, aLiteral, bLiteral), op));
}

int CompareValues(const Variant& a, const Variant& b, bool textCompare) {
  Variant ha, hb;
  const Variant& x = Plain(a, ha);
  const Variant& y = Plain(b, hb);
  const Kind kx = KindOf(x), ky = KindOf(y);
  if (kx == Kind::Null || ky == Kind::Null) Raise(errors::InvalidUseOfNull);
  if (kx == Kind::Empty && ky == Kind::Empty) return 0;
  if (kx == Kind::Text || ky == Kind::Text) {
    // A number is less than any string; Empty stands for "" against a string.
    if (kx == Kind::Number) return -1;
    if (ky == Kind::Number) return 1;
    return CompareTexts(TextOrBlank(x), TextOrBlank(y), textCompare);
  }
  if (kx == Kind::Empty) return -Sign(ToNumber(y).real);
  if (ky == Kind::Empty) return Sign(ToNumber(x).real);
  return CompareNumbers(x, y);
}

bool IsTrue(const Variant& condition) {
  switch (condition.Type()) {
    case VarType::Boolean: return condition.RawBool();
    case VarType::Empty: return false;
    case VarType::Null: Raise(errors::InvalidUseOfNull);
    case VarType::Byte: return condition.RawByte() != 0;
    case VarType::Integer: return condition.RawInteger() != 0;
    case VarType::Long: return condition.RawLong() != 0;
    case VarType::Single: return condition.RawSingle() != 0;
    case VarType::Double:
    case VarType::Date: return condition.RawDouble() != 0;
    case VarType::Currency: return condition.RawCurrency() != 0;
    case VarType::String: return condition.ToBool();
    case VarType::Object:
      if (condition.RawObject()) return IsTrue(condition.Dereferenced());
      RaiseForOperand(condition);
    default: RaiseForOperand(condition);
  }
}

}  // namespace vbscript::ops
