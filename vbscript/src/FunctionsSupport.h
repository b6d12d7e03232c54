#pragma once
// Shared plumbing of the built-in functions: the per-area tables the lookup merges, and argument
// access with the language's rules for left-out arguments, objects and Null.
#include <span>

#include "Builtins.h"
#include "automation/Error.h"

namespace vbscript::builtins {

using automation::Text;
using automation::TextView;

std::span<const FunctionDef> StringFunctions();
std::span<const FunctionDef> ConversionFunctions();
std::span<const FunctionDef> MathFunctions();
std::span<const FunctionDef> InspectionFunctions();
std::span<const FunctionDef> DateFunctions();
std::span<const FunctionDef> FormatFunctions();
std::span<const FunctionDef> ByteFunctions();
std::span<const FunctionDef> UserInterfaceFunctions();
std::span<const ConstantDef> ConstantTable();

// Longest text a built-in produces; beyond it error 14 instead of an unbounded allocation.
inline constexpr size_t kMaxTextLength = size_t{1} << 27;
void CheckTextLength(size_t length);

// True when argument `i` was given (present and not left out).
inline bool Given(Arguments args, size_t i) { return i < args.size() && !args[i]->IsMissing(); }

// Argument `i` with an object replaced by its default value; `holder` keeps such a value alive.
// A left-out argument here is one the function needs: 449.
const Variant& ValueOf(Arguments args, size_t i, Variant& holder);

// The text of a non-Null value without copying when it is a string already (94 for Null).
TextView TextOf(const Variant& value, Text& storage);

// A whole-number argument by the CLng rules: 94 for Null, 13 for text that is no number.
int32_t LongOf(Arguments args, size_t i);
int32_t OptionalLong(Arguments args, size_t i, int32_t fallback);

// The comparison argument of InStr, Split, StrComp ...: true for text comparison; 5 outside 0..1.
bool TextCompareOf(Arguments args, size_t i);

// A one-dimensional array of these values.
Variant MakeArray(std::vector<Variant> values);

}  // namespace vbscript::builtins
