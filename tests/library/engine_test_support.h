#pragma once
// Helpers shared by the engine tests: error numbers of failing calls and calls by member name.
#include <gtest/gtest.h>

#include <vector>

#include "automation/Error.h"
#include "automation/Object.h"

namespace vindral::testing {

// The number of the automation error `call` raises, 0 when it returns normally.
template <class Call>
int32_t ErrorOf(Call&& call) {
  try {
    call();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// A late-bound call, as a script makes it.
inline automation::Variant Invoke(automation::Object& object, automation::TextView name, uint32_t kind,
                                  std::vector<automation::Variant> args = {}) {
  const automation::DispId id = object.GetIdOfName(name);
  EXPECT_NE(id, automation::kDispIdUnknown) << automation::ToUtf8(name);
  std::vector<automation::Variant*> pointers;
  for (automation::Variant& arg : args) pointers.push_back(&arg);
  return object.Invoke(id, kind, automation::Arguments(pointers.data(), pointers.size()));
}

constexpr uint32_t kRead = automation::kInvokePropertyGet | automation::kInvokeMethod;
constexpr uint32_t kCall = automation::kInvokeMethod;
constexpr uint32_t kLet = automation::kInvokePropertyPut;
constexpr uint32_t kSet = automation::kInvokePropertyPutRef;

}  // namespace vindral::testing
