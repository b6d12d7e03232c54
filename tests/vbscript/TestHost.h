#pragma once
// The host object the corpus scripts see as "Test": it records what scripts log and exercises the
// dispatch paths (property let/set/get, by-reference writes, optional and parameter-array
// arguments, errors raised by the host).
#include <vector>

#include "automation/Collection.h"
#include "automation/DispatchTable.h"

namespace vbscript::testing {

using automation::Arguments;
using automation::Text;
using automation::Variant;

class TestHost : public automation::Dispatchable<TestHost> {
 public:
  static constexpr const char16_t* kTypeName = u"TestHost";
  static const automation::DispatchTable<TestHost>& Table();

  std::vector<Text> log;
  Variant value;                                  // Value: let/get, the default member
  automation::Ref<automation::Object> object;     // Object: set/get
  automation::Ref<TestHost> child;                // Child: a second host for member chains
  int32_t calls = 0;
};

}  // namespace vbscript::testing
