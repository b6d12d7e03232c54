#pragma once
// The automation run time's universal value: Empty, Null, numbers, dates, text, objects, arrays.
#include <cstdint>
#include <memory>
#include <vector>

#include "automation/Object.h"
#include "automation/Ref.h"
#include "automation/Text.h"

namespace automation {

class SafeArray;

// Subtype numbers as VarType reports them.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,
  Byte = 17,
  Array = 0x2000,
};

// Error code that marks an optional argument the caller left out.
inline constexpr int32_t kParamNotFound = static_cast<int32_t>(0x80020004u);

// Booleans are 16-bit: false 0, true -1.
inline constexpr int16_t kVariantTrue = -1;
inline constexpr int16_t kVariantFalse = 0;

class Variant {
 public:
  Variant() noexcept = default;
  Variant(bool value) noexcept : type_(VarType::Boolean) { i16_ = value ? kVariantTrue : kVariantFalse; }
  Variant(int16_t value) noexcept : type_(VarType::Integer) { i16_ = value; }
  Variant(int32_t value) noexcept : type_(VarType::Long) { i32_ = value; }
  Variant(uint8_t value) noexcept : type_(VarType::Byte) { u8_ = value; }
  Variant(float value) noexcept : type_(VarType::Single) { f32_ = value; }
  Variant(double value) noexcept : type_(VarType::Double) { f64_ = value; }
  Variant(Text value) noexcept : type_(VarType::String), text_(std::move(value)) {}
  Variant(TextView value) : type_(VarType::String), text_(value) {}
  Variant(const char16_t* value) : type_(VarType::String), text_(value) {}
  Variant(Ref<Object> value) noexcept;          // an object, or Nothing when null
  Variant(Object* value) noexcept;              // adds a reference
  Variant(std::shared_ptr<SafeArray> value) noexcept;

  static Variant Null() noexcept;
  static Variant Missing() noexcept;            // an optional argument that was not given
  static Variant ErrorValue(int32_t code) noexcept;
  static Variant Date(double oleDate) noexcept;
  static Variant Currency(int64_t scaledBy10000) noexcept;
  static Variant Nothing() noexcept;

  // Arrays have value semantics: copying a Variant copies its array.
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;
  ~Variant();

  VarType Type() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  bool IsString() const noexcept { return type_ == VarType::String; }
  bool IsObject() const noexcept { return type_ == VarType::Object; }
  bool IsNothing() const noexcept { return type_ == VarType::Object && !object_; }
  bool IsArray() const noexcept { return type_ == VarType::Array; }
  bool IsMissing() const noexcept { return type_ == VarType::Error && i32_ == kParamNotFound; }
  // A number subtype: Integer, Long, Single, Double, Currency or Byte.
  bool IsNumeric() const noexcept;

  // Raw access; the caller checks Type() first.
  int16_t RawInteger() const noexcept { return i16_; }
  int32_t RawLong() const noexcept { return i32_; }
  uint8_t RawByte() const noexcept { return u8_; }
  float RawSingle() const noexcept { return f32_; }
  double RawDouble() const noexcept { return f64_; }  // Double and Date
  int64_t RawCurrency() const noexcept { return i64_; }
  bool RawBool() const noexcept { return i16_ != 0; }
  int32_t RawError() const noexcept { return i32_; }
  const Text& RawText() const noexcept { return text_; }
  Text& RawText() noexcept { return text_; }
  Object* RawObject() const noexcept { return object_.get(); }
  const Ref<Object>& ObjectRef() const noexcept { return object_; }
  SafeArray* RawArray() const noexcept { return array_.get(); }
  const std::shared_ptr<SafeArray>& ArrayRef() const noexcept { return array_; }

  // Conversions by the automation rules. Errors: 13 type mismatch, 6 overflow, 94 invalid use of Null.
  // An object converts through its default property.
  Text ToText() const;          // CStr; Empty gives "", Null raises 94
  double ToDouble() const;      // CDbl
  float ToSingle() const;       // CSng
  int32_t ToLong() const;       // CLng, banker's rounding
  int16_t ToInteger() const;    // CInt
  uint8_t ToByte() const;       // CByte
  bool ToBool() const;          // CBool
  double ToDate() const;        // CDate, as an OLE date
  int64_t ToCurrency() const;   // CCur, scaled by 10000
  Ref<Object> ToObject() const; // 424 object required when not an object (Nothing is allowed)

  // The value of an object's default property, or the value itself.
  Variant Dereferenced() const;

  // Converts to `type` (one of the scalar subtypes) by the rules above.
  Variant ConvertedTo(VarType type) const;

 private:
  VarType type_ = VarType::Empty;
  union {
    int16_t i16_;
    int32_t i32_ = 0;
    uint8_t u8_;
    float f32_;
    double f64_;
    int64_t i64_;
  };
  Text text_;
  Ref<Object> object_;
  std::shared_ptr<SafeArray> array_;
};

// Text forms of numbers and dates, independent of the process locale (English conventions).
Text DoubleText(double value);          // 15 significant digits, "1E+20" style for large and small values
Text SingleText(float value);           // 7 significant digits
Text CurrencyText(int64_t scaled);      // up to four decimals
Text DateText(double oleDate);          // "12/18/2026 10:48:53 AM", date or time alone when the other part is 0

// Parses numeric text as the run time does (blanks around, sign, digits, ".", exponent, &H and &O).
// Returns false when the text is not a number.
bool ParseNumber(TextView text, double& out);
// Parses date text ("12/18/2026", "2026-12-18", "10:48 AM", "December 18, 2026" ...); three numbers
// are read in `order` unless the first has four digits.
enum class DateOrder : uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };
bool ParseDate(TextView text, double& oleDate, DateOrder order = DateOrder::MonthDayYear);

// OLE dates: days since 1899-12-30, fraction = time of day.
double MakeOleDate(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
struct DateParts {
  int year, month, day, hour, minute, second, weekday;  // weekday 1 = Sunday
};
DateParts SplitOleDate(double oleDate);

// Banker's rounding to an integer, as CLng and CInt do.
double RoundHalfEven(double value);

}  // namespace automation
