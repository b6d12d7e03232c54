#pragma once
// The built-in function library and the vb* constants. The interpreter looks names up here after
// the script's own names; functions that need the interpreter itself (Eval, Execute, GetRef,
// CreateObject, the Err object, IsObject of script classes, ...) belong to the interpreter.
#include <cstdint>
#include <random>
#include <span>

#include "Locale.h"
#include "automation/Object.h"
#include "automation/Variant.h"

namespace vbscript::builtins {

using automation::Arguments;
using automation::Variant;

// State that built-ins share per script engine.
struct Context {
  uint32_t randomSeed = 0x50000;  // Rnd/Randomize: the language's 24-bit generator and its first seed
  LocaleInfo locale;            // SetLocale/GetLocale
};

// A built-in function. By-reference semantics do not apply: built-ins never write their arguments.
// Left-out optional arguments are Variant::Missing(); object arguments may be passed as objects
// (the function dereferences them where the language does).
using Function = Variant (*)(Context& context, Arguments args);

struct FunctionDef {
  const char16_t* name;
  int minArgs;
  int maxArgs;  // automation::kParamArray (-1) for any number
  Function function;
};

struct ConstantDef {
  const char16_t* name;
  Variant value;
};

// Lookup by name, case-insensitive; null when there is no such built-in.
const FunctionDef* FindFunction(std::u16string_view name);
const ConstantDef* FindConstant(std::u16string_view name);

}  // namespace vbscript::builtins
