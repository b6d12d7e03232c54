#include "automation/Object.h"

#include <vector>

#include "automation/Error.h"

namespace automation {

Variant CallByName(Object& object, TextView name, uint32_t kind, Arguments args) {
  DispId id = object.GetIdOfName(name);
  if (id == kDispIdUnknown) Raise(errors::ObjectDoesNotSupportMember);
  return object.Invoke(id, kind, args);
}

Variant GetProperty(Object& object, TextView name) {
  return CallByName(object, name, kInvokeMethod | kInvokePropertyGet, {});
}

void LetProperty(Object& object, TextView name, Variant value) {
  Variant* args[] = {&value};
  CallByName(object, name, kInvokePropertyPut, args);
}

void SetProperty(Object& object, TextView name, Variant value) {
  Variant* args[] = {&value};
  CallByName(object, name, kInvokePropertyPutRef, args);
}

Variant CallMethod(Object& object, TextView name, std::span<Variant> args) {
  std::vector<Variant*> pointers;
  pointers.reserve(args.size());
  for (Variant& v : args) pointers.push_back(&v);
  return CallByName(object, name, kInvokeMethod | kInvokePropertyGet, pointers);
}

}  // namespace automation
