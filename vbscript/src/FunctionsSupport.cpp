#include "FunctionsSupport.h"

#include "RunLimits.h"
#include "automation/SafeArray.h"

namespace vbscript::builtins {

using automation::Raise;
namespace errors = automation::errors;

void CheckTextLength(size_t length) {
  if (length > kMaxTextLength) Raise(errors::OutOfStringSpace);
  limits::ReserveMemory(length * sizeof(char16_t));
}

const Variant& ValueOf(Arguments args, size_t i, Variant& holder) {
  const Variant& v = *args[i];
  if (v.IsMissing()) Raise(errors::ArgumentNotOptional);
  if (!v.IsObject()) return v;
  holder = v.Dereferenced();
  return holder;
}

TextView TextOf(const Variant& value, Text& storage) {
  if (value.IsString()) return value.RawText();
  storage = value.ToText();
  return storage;
}

int32_t LongOf(Arguments args, size_t i) {
  Variant holder;
  return ValueOf(args, i, holder).ToLong();
}

int32_t OptionalLong(Arguments args, size_t i, int32_t fallback) {
  return Given(args, i) ? LongOf(args, i) : fallback;
}

bool TextCompareOf(Arguments args, size_t i) {
  int32_t mode = OptionalLong(args, i, 0);
  if (mode != 0 && mode != 1) Raise(errors::InvalidProcedureCall);
  return mode == 1;
}

Variant MakeArray(std::vector<Variant> values) {
  return Variant(automation::SafeArray::FromValues(std::move(values)));
}

}  // namespace vbscript::builtins
