#include "automation/Variant.h"

#include <cmath>
#include <limits>

#include "automation/Error.h"
#include "automation/Object.h"
#include "automation/SafeArray.h"
#include "automation/TextCase.h"

namespace automation {

Variant::Variant(Ref<Object> value) noexcept : type_(VarType::Object), object_(std::move(value)) {}
Variant::Variant(Object* value) noexcept : type_(VarType::Object), object_(value) {}
// Takes over the pointer without cloning the array, so other holders of it still see the same
// elements. Cloning happens in the copy constructor.
Variant::Variant(std::shared_ptr<SafeArray> value) noexcept : type_(VarType::Array), array_(std::move(value)) {}

Variant Variant::Null() noexcept {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

// An Error variant carrying kParamNotFound, so the numeric and text conversions raise TypeMismatch
// for it.
Variant Variant::Missing() noexcept { return ErrorValue(kParamNotFound); }

Variant Variant::ErrorValue(int32_t code) noexcept {
  Variant v;
  v.type_ = VarType::Error;
  v.i32_ = code;
  return v;
}

Variant Variant::Date(double oleDate) noexcept {
  Variant v;
  v.type_ = VarType::Date;
  v.f64_ = oleDate;
  return v;
}

// Expects a value already multiplied by 10000: 12345 stands for 1.2345. ToCurrency returns the
// same scale.
Variant Variant::Currency(int64_t scaled) noexcept {
  Variant v;
  v.type_ = VarType::Currency;
  v.i64_ = scaled;
  return v;
}

Variant::Variant(const Variant& other)
    : type_(other.type_), text_(other.text_), object_(other.object_) {
  // The only scalar copied, whatever the tag says; the narrower and floating members share its
  // storage and come along with it.
  i64_ = other.i64_;
  // Arrays have value semantics: the copy gets its own SafeArray, so writing to one variant does
  // not change the other. Objects, in contrast, are copied by reference.
  if (other.array_) array_ = std::make_shared<SafeArray>(*other.array_);
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // Cloning an array or text can throw. Doing it in a temporary first leaves this variant
    // untouched if it does.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), text_(std::move(other.text_)), object_(std::move(other.object_)),
      array_(std::move(other.array_)) {
  i64_ = other.i64_;
  // The source becomes Empty. Its leftover scalar bits do no harm because the tag decides what is
  // read.
  other.type_ = VarType::Empty;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    // Release what we held only after taking the new value: its destructor may run script code.
    Variant old;
    // The old value moves into a local that is destroyed at the end of the block, when this
    // variant already holds its new value in full. Code run by that release therefore never meets
    // a half-assigned variant.
    old.type_ = type_;
    old.i64_ = i64_;
    old.text_.swap(text_);
    old.object_.swap(object_);
    old.array_.swap(array_);
    type_ = other.type_;
    i64_ = other.i64_;
    text_ = std::move(other.text_);
    object_ = std::move(other.object_);
    array_ = std::move(other.array_);
    other.type_ = VarType::Empty;
  }
  return *this;
}

Variant::~Variant() = default;

bool Variant::IsNumeric() const noexcept {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
      return true;
    default:
      return false;
  }
}

Variant Variant::Dereferenced() const {
  if (type_ != VarType::Object) return *this;
  Variant current = *this;
  for (int depth = 0; current.type_ == VarType::Object; ++depth) {
    if (!current.object_) Raise(errors::ObjectVariableNotSet);
    // Stops objects whose default member leads back to an object. Depths 0 to 16 allow 17 calls;
    // if the last still yields an object, TypeMismatch is raised instead of looping forever.
    if (depth > 16) Raise(errors::TypeMismatch);
    // A reference of its own keeps the object alive during the call and while current is
    // overwritten with the result.
    Ref<Object> obj = current.object_;
    current = obj->Invoke(kDispIdValue, kInvokeMethod | kInvokePropertyGet, {});
  }
  return current;
}

namespace {

[[noreturn]] void Mismatch() { Raise(errors::TypeMismatch); }

double TextToDouble(const Text& text) {
  double d;
  if (!ParseNumber(text, d)) Mismatch();
  return d;
}

template <class Int>
Int RoundToInt(double d) {
  // NaN compares false with both limits, so the range test below would let it through to the cast.
  if (std::isnan(d)) Raise(errors::Overflow);
  double r = RoundHalfEven(d);
  // The test follows the rounding: for a 16-bit target 32767.4 becomes 32767 and fits, while
  // 32767.5 becomes 32768 and overflows.
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r > static_cast<double>(std::numeric_limits<Int>::max()))
    Raise(errors::Overflow);
  return static_cast<Int>(r);
}

}  // namespace

double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: Raise(errors::InvalidUseOfNull);
    case VarType::Boolean:
    case VarType::Integer: return i16_;
    case VarType::Long: return i32_;
    case VarType::Byte: return u8_;
    case VarType::Single: return f32_;
    case VarType::Double:
    case VarType::Date: return f64_;
    // Undoes the fixed scale: a stored 12345 gives 1.2345.
    case VarType::Currency: return static_cast<double>(i64_) / 10000.0;
    case VarType::String: return TextToDouble(text_);
    case VarType::Object: return Dereferenced().ToDouble();
    default: Mismatch();
  }
}

float Variant::ToSingle() const {
  double d = ToDouble();
  // Only finite values can overflow here, 1e39 for example; infinities and NaN pass on to the
  // cast.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Raise(errors::Overflow);
  return static_cast<float>(d);
}

int32_t Variant::ToLong() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Boolean:
    case VarType::Integer: return i16_;
    case VarType::Long: return i32_;
    case VarType::Byte: return u8_;
    default: return RoundToInt<int32_t>(ToDouble());
  }
}

int16_t Variant::ToInteger() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Boolean:
    case VarType::Integer: return i16_;
    case VarType::Byte: return u8_;
    // Long has no case of its own and lands here, so that 40000 raises Overflow instead of being
    // cut to 16 bits.
    default: return RoundToInt<int16_t>(ToDouble());
  }
}

uint8_t Variant::ToByte() const {
  if (type_ == VarType::Byte) return u8_;
  return RoundToInt<uint8_t>(ToDouble());
}

bool Variant::ToBool() const {
  switch (type_) {
    case VarType::Empty: return false;
    case VarType::Null: Raise(errors::InvalidUseOfNull);
    case VarType::Boolean:
    case VarType::Integer: return i16_ != 0;
    case VarType::Long: return i32_ != 0;
    case VarType::Byte: return u8_ != 0;
    case VarType::Single: return f32_ != 0;
    case VarType::Double:
    case VarType::Date: return f64_ != 0;
    case VarType::Currency: return i64_ != 0;
    case VarType::String: {
      size_t b = text_.find_first_not_of(u' ');
      size_t e = text_.find_last_not_of(u' ');
      // Only U+0020 is trimmed. Text that is empty or all spaces has no first non-space, and npos
      // must not reach substr.
      TextView t = b == Text::npos ? TextView() : TextView(text_).substr(b, e - b + 1);
      // Setting bit 32 folds an ASCII capital to its small letter, T (0x54) to t (0x74), so the
      // test ignores case.
      if (t.size() == 4 && (t[0] | 32) == u't' && (t[1] | 32) == u'r' && (t[2] | 32) == u'u' && (t[3] | 32) == u'e')
        return true;
      if (t.size() == 5 && (t[0] | 32) == u'f' && (t[1] | 32) == u'a' && (t[2] | 32) == u'l' &&
          (t[3] | 32) == u's' && (t[4] | 32) == u'e')
        return false;
      // Booleans written to files read back: "#TRUE#", "#FALSE#".
      if (EqualsNoCase(t, u"#TRUE#")) return true;
      if (EqualsNoCase(t, u"#FALSE#")) return false;
      return TextToDouble(text_) != 0;
    }
    case VarType::Object: return Dereferenced().ToBool();
    default: Mismatch();
  }
}

double Variant::ToDate() const {
  switch (type_) {
    case VarType::Date: return f64_;
    case VarType::String: {
      double d;
      // The date reading comes first; a plain number is tried only when that fails.
      if (ParseDate(text_, d)) return d;
      if (ParseNumber(text_, d)) return d;
      Mismatch();
    }
    case VarType::Object: return Dereferenced().ToDate();
    default: {
      double d = ToDouble();
      // The range of dates: years 100 to 9999.
      if (!(d >= -657434.0 && d < 2958466.0)) Raise(errors::Overflow);
      return d;
    }
  }
}

int64_t Variant::ToCurrency() const {
  if (type_ == VarType::Currency) return i64_;
  // Scales before rounding, so ties are settled in the fourth decimal: 0.03125 becomes 312.5 and
  // is stored as 312.
  double d = ToDouble() * 10000.0;
  if (!(d >= -9.2233720368547758e18 && d <= 9.2233720368547758e18)) Raise(errors::Overflow);
  return static_cast<int64_t>(RoundHalfEven(d));
}

Text Variant::ToText() const {
  switch (type_) {
    case VarType::Empty: return Text();
    case VarType::Null: Raise(errors::InvalidUseOfNull);
    case VarType::Boolean: return i16_ ? u"True" : u"False";
    case VarType::Integer: return DecimalText(i16_);
    case VarType::Long: return DecimalText(i32_);
    case VarType::Byte: return DecimalText(u8_);
    case VarType::Single: return SingleText(f32_);
    case VarType::Double: return DoubleText(f64_);
    case VarType::Date: return DateText(f64_);
    case VarType::Currency: return CurrencyText(i64_);
    case VarType::String: return text_;
    case VarType::Object: return Dereferenced().ToText();
    default: Mismatch();
  }
}

// Does not go through Dereferenced: the caller gets the reference itself, which is null for a
// variant made by Nothing.
Ref<Object> Variant::ToObject() const {
  if (type_ != VarType::Object) Raise(errors::ObjectRequired);
  return object_;
}

// Empty and Null as targets discard the value without looking at it, and Variant returns a plain
// copy. The other supported targets raise whatever their conversion raises.
Variant Variant::ConvertedTo(VarType type) const {
  switch (type) {
    case VarType::Empty: return Variant();
    case VarType::Null: return Null();
    case VarType::Integer: return Variant(ToInteger());
    case VarType::Long: return Variant(ToLong());
    case VarType::Single: return Variant(ToSingle());
    case VarType::Double: return Variant(ToDouble());
    case VarType::Currency: return Currency(ToCurrency());
    case VarType::Date: return Date(ToDate());
    case VarType::String: return Variant(ToText());
    case VarType::Boolean: return Variant(ToBool());
    case VarType::Byte: return Variant(ToByte());
    case VarType::Object: return Variant(ToObject());
    case VarType::Variant: return *this;
    default: Mismatch();
  }
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  double r = std::nearbyint(value);  // the default rounding mode rounds half to even
  // Exact halves are settled here by hand, so they don't depend on the current rounding mode: 2.5
  // gives 2, 3.5 gives 4 and -3.5 gives -4.
  if (std::fabs(value - std::trunc(value)) == 0.5) {
    double t = std::trunc(value);
    r = std::fmod(t, 2.0) == 0 ? t : t + (value > 0 ? 1 : -1);
  }
  return r;
}

}  // namespace automation

namespace automation {
Variant Variant::Nothing() noexcept { return Variant(Ref<Object>()); }
}  // namespace automation
