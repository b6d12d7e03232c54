// Inspection functions: the Is* tests, TypeName and VarType, array bounds and Array, engine facts.
#include <vector>

#include "FunctionsSupport.h"
#include "automation/DispatchTable.h"
#include "automation/Object.h"
#include "automation/SafeArray.h"

namespace vbscript::builtins {
namespace {

constexpr int32_t kLocaleNotSupported = 447;

using automation::Raise;
using automation::VarType;
namespace errors = automation::errors;

// The value behind an object for the tests that look through default properties; an object
// without one (or Nothing) stays as it is.
Variant LookThrough(const Variant& v) {
  // Nothing has no default property to read, so it is returned before Dereferenced is tried.
  if (!v.IsObject() || !v.RawObject()) return v;
  try {
    return v.Dereferenced();
  } catch (const automation::Error& e) {
    // Just these two errors mean there is no default value to be had without arguments. Others,
    // such as one raised while the property runs, go on to the script.
    if (e.Number() == errors::ObjectDoesNotSupportMember || e.Number() == errors::WrongNumberOfArguments)
      return v;
    throw;
  }
}

// These four test the argument itself without LookThrough, so IsObject can still see the object.
// They read args[0] directly and depend on the minimum of one argument set in kFunctions.
Variant IsEmpty(Context&, Arguments args) { return Variant(args[0]->IsEmpty()); }
Variant IsNull(Context&, Arguments args) { return Variant(args[0]->IsNull()); }
Variant IsArray(Context&, Arguments args) { return Variant(args[0]->IsArray()); }
Variant IsObject(Context&, Arguments args) { return Variant(args[0]->IsObject()); }

// Decides by subtype after looking through a default property. Empty and Boolean count as numbers,
// while Date and Null fall to the default and give False.
Variant IsNumeric(Context& context, Arguments args) {
  const Variant v = LookThrough(*args[0]);
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: return Variant(true);
    case VarType::String: {
      double d;
      // The text goes through LocalNumberSource first, so the answer can change with SetLocale.
      // The parsed number is dropped; only whether parsing worked matters.
      return Variant(automation::ParseNumber(LocalNumberSource(context.locale, v).RawText(), d));
    }
    default: return Variant(false);
  }
}

// Only a Date or a string can pass, so a plain number gives False. Strings are parsed in the date
// order of the current locale.
Variant IsDate(Context& context, Arguments args) {
  const Variant v = LookThrough(*args[0]);
  if (v.Type() == VarType::Date) return Variant(true);
  if (!v.IsString()) return Variant(false);
  double d;
  return Variant(automation::ParseDate(v.RawText(), d, context.locale.dateOrder));
}

const char16_t* SubtypeName(VarType type) {
  switch (type) {
    case VarType::Empty: return u"Empty";
    case VarType::Null: return u"Null";
    case VarType::Integer: return u"Integer";
    case VarType::Long: return u"Long";
    case VarType::Single: return u"Single";
    case VarType::Double: return u"Double";
    case VarType::Currency: return u"Currency";
    case VarType::Date: return u"Date";
    case VarType::String: return u"String";
    case VarType::Error: return u"Error";
    case VarType::Boolean: return u"Boolean";
    case VarType::Byte: return u"Byte";
    // All arrays share this one name, whatever their elements hold.
    case VarType::Array: return u"Variant()";
    default: return u"Unknown";
  }
}

// Does not look through default properties, unlike VarTypeOf: an object answers with its own type
// name, and an empty reference with Nothing.
Variant TypeNameOf(Context&, Arguments args) {
  const Variant& v = *args[0];
  if (v.IsObject()) return v.RawObject() ? Variant(v.RawObject()->TypeName()) : Variant(u"Nothing");
  return Variant(SubtypeName(v.Type()));
}

// Reports the subtype of an object's default value where it has one, and the object subtype
// otherwise.
Variant VarTypeOf(Context&, Arguments args) {
  const Variant v = LookThrough(*args[0]);
  // An array is reported as the array flag combined with the Variant subtype; with the standard
  // automation values that is 8192 + 12 = 8204.
  if (v.IsArray()) return Variant(static_cast<int16_t>(static_cast<int>(VarType::Array) | static_cast<int>(VarType::Variant)));
  return Variant(static_cast<int16_t>(v.Type()));
}

// The reference may lead into `holder`, so the caller has to keep the holder alive while it uses
// the array.
const automation::SafeArray& ArrayOf(Arguments args, Variant& holder) {
  const Variant& v = ValueOf(args, 0, holder);
  if (!v.IsArray()) Raise(errors::TypeMismatch);
  return *v.RawArray();
}

Variant LBound(Context&, Arguments args) {
  Variant h;
  const automation::SafeArray& array = ArrayOf(args, h);
  // Dimensions count from 1, and one left out means the first.
  return Variant(array.LowerBound(OptionalLong(args, 1, 1)));
}

Variant UBound(Context&, Arguments args) {
  Variant h;
  const automation::SafeArray& array = ArrayOf(args, h);
  return Variant(array.UpperBound(OptionalLong(args, 1, 1)));
}

// Collects the arguments in call order. A call without arguments hands MakeArray an empty list.
Variant Array(Context&, Arguments args) {
  std::vector<Variant> values;
  values.reserve(args.size());
  for (const Variant* arg : args) values.push_back(*arg);
  return MakeArray(std::move(values));
}

Variant ScriptEngine(Context&, Arguments) { return Variant(u"VBScript"); }
// Together the three numbers read as 5.8.16384.
Variant ScriptEngineMajorVersion(Context&, Arguments) { return Variant(int32_t{5}); }
Variant ScriptEngineMinorVersion(Context&, Arguments) { return Variant(int32_t{8}); }
Variant ScriptEngineBuildVersion(Context&, Arguments) { return Variant(int32_t{16384}); }

// The id comes from the same locale record that supplies the separators for FormatNumber and the
// date order for IsDate.
Variant GetLocale(Context& context, Arguments) { return Variant(context.locale.id); }

// SetLocale(id or name) returns the id it replaces; left out, "" or 0 is the default, English.
Variant SetLocale(Context& context, Arguments args) {
  // Has to be read before the record is overwritten below, since it is the return value.
  const int32_t previous = context.locale.id;
  // Stays at its defaults when no argument is given, and those then become the new locale.
  LocaleInfo next;
  if (Given(args, 0)) {
    Variant h;
    const Variant& v = ValueOf(args, 0, h);
    // A string is looked up by name even if it holds digits; other values are converted to a Long
    // id.
    const bool known = v.IsString() ? LocaleByName(v.RawText(), next) : LocaleById(v.ToLong(), next);
    // Raising before the assignment leaves the current locale untouched when the lookup fails.
    if (!known) Raise(kLocaleNotSupported);
  }
  context.locale = next;
  return Variant(previous);
}

// VarTypeOf is listed under the script name VarType, because that word already names the enum in
// this namespace. Array takes any number of arguments through kParamArray.
const FunctionDef kFunctions[] = {
    {u"IsEmpty", 1, 1, IsEmpty},
    {u"IsNull", 1, 1, IsNull},
    {u"IsNumeric", 1, 1, IsNumeric},
    {u"IsArray", 1, 1, IsArray},
    {u"IsObject", 1, 1, IsObject},
    {u"IsDate", 1, 1, IsDate},
    {u"TypeName", 1, 1, TypeNameOf},
    {u"VarType", 1, 1, VarTypeOf},
    {u"LBound", 1, 2, LBound},
    {u"UBound", 1, 2, UBound},
    {u"Array", 0, automation::kParamArray, Array},
    {u"ScriptEngine", 0, 0, ScriptEngine},
    {u"ScriptEngineMajorVersion", 0, 0, ScriptEngineMajorVersion},
    {u"ScriptEngineMinorVersion", 0, 0, ScriptEngineMinorVersion},
    {u"ScriptEngineBuildVersion", 0, 0, ScriptEngineBuildVersion},
    {u"GetLocale", 0, 0, GetLocale},
    {u"SetLocale", 0, 1, SetLocale},
};

}  // namespace

std::span<const FunctionDef> InspectionFunctions() { return kFunctions; }

}  // namespace vbscript::builtins
