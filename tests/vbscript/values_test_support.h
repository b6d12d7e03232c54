#pragma once
// Helpers for the operator and built-in tests: call a built-in as the interpreter does, and compare
// Variants by subtype and value with readable failure messages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Builtins.h"
#include "automation/Error.h"
#include "automation/SafeArray.h"

namespace values_test {

using automation::Variant;
using automation::VarType;

inline Variant Call(vbscript::builtins::Context& context, std::u16string_view name, std::vector<Variant> args) {
  const vbscript::builtins::FunctionDef* def = vbscript::builtins::FindFunction(name);
  if (!def) throw std::logic_error("no built-in " + automation::ToUtf8(name));
  std::vector<Variant*> pointers;
  for (Variant& v : args) pointers.push_back(&v);
  return def->function(context, automation::Arguments(pointers));
}

inline Variant Call(std::u16string_view name, std::vector<Variant> args) {
  vbscript::builtins::Context context;
  return Call(context, name, std::move(args));
}

// The error number a call raises, 0 when it returns.
template <class F>
int32_t ErrorOf(F&& action) {
  try {
    action();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

inline int32_t CallError(std::u16string_view name, std::vector<Variant> args) {
  return ErrorOf([&] { Call(name, std::move(args)); });
}

inline std::string Describe(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return v.RawBool() ? "Boolean True" : "Boolean False";
    case VarType::Byte: return "Byte " + std::to_string(v.RawByte());
    case VarType::Integer: return "Integer " + std::to_string(v.RawInteger());
    case VarType::Long: return "Long " + std::to_string(v.RawLong());
    case VarType::Single: return "Single " + std::to_string(v.RawSingle());
    case VarType::Double: return "Double " + std::to_string(v.RawDouble());
    case VarType::Date: return "Date " + std::to_string(v.RawDouble());
    case VarType::Currency: return "Currency " + std::to_string(v.RawCurrency());
    case VarType::String: return "String \"" + automation::ToUtf8(v.RawText()) + "\"";
    case VarType::Object: return v.RawObject() ? "Object" : "Nothing";
    case VarType::Array: {
      std::string s = "Array(";
      for (size_t i = 0; i < v.RawArray()->Data().size(); ++i)
        s += (i ? ", " : "") + Describe(v.RawArray()->Data()[i]);
      return s + ")";
    }
    default: return "VarType " + std::to_string(static_cast<int>(v.Type()));
  }
}

// Same subtype and value; reals within a relative 1e-12.
inline bool SameValue(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case VarType::Empty:
    case VarType::Null: return true;
    case VarType::Boolean: return a.RawBool() == b.RawBool();
    case VarType::Byte: return a.RawByte() == b.RawByte();
    case VarType::Integer: return a.RawInteger() == b.RawInteger();
    case VarType::Long: return a.RawLong() == b.RawLong();
    case VarType::Single: return a.RawSingle() == b.RawSingle();
    case VarType::Double:
    case VarType::Date: {
      const double x = a.RawDouble(), y = b.RawDouble();
      return x == y || std::abs(x - y) <= 1e-12 * std::max(std::abs(x), std::abs(y));
    }
    case VarType::Currency: return a.RawCurrency() == b.RawCurrency();
    case VarType::String: return a.RawText() == b.RawText();
    case VarType::Object: return a.RawObject() == b.RawObject();
    case VarType::Array: {
      const auto &x = a.RawArray()->Data(), &y = b.RawArray()->Data();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!SameValue(x[i], y[i])) return false;
      return true;
    }
    default: return false;
  }
}

inline ::testing::AssertionResult Same(const Variant& expected, const Variant& actual) {
  if (SameValue(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << Describe(expected) << ", got " << Describe(actual);
}

inline Variant I(int16_t v) { return Variant(v); }
inline Variant L(int32_t v) { return Variant(v); }
inline Variant D(double v) { return Variant(v); }
inline Variant S(const char16_t* v) { return Variant(v); }
inline Variant B(bool v) { return Variant(v); }
inline Variant Null() { return Variant::Null(); }
inline Variant Strings(std::vector<const char16_t*> items) {
  std::vector<Variant> values;
  for (const char16_t* s : items) values.emplace_back(s);
  return Variant(automation::SafeArray::FromValues(std::move(values)));
}

}  // namespace values_test
