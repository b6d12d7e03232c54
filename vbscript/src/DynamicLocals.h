#pragma once
// Variables that Execute creates while a procedure runs: they belong to that call of the procedure,
// not to the engine's globals, and go when the call ends. Values never move, so by-reference
// arguments may point at them.
#include <deque>
#include <unordered_map>

#include "automation/TextCase.h"
#include "automation/Variant.h"

namespace vbscript {

class DynamicLocals {
 public:
  // Index of the variable called `name` (any case), or -1.
  int32_t Find(automation::TextView name) const {
    auto it = index_.find(automation::ToLower(name));
    return it == index_.end() ? -1 : it->second;
  }
  int32_t Add(automation::TextView name) {
    auto index = static_cast<int32_t>(values_.size());
    values_.emplace_back();
    index_[automation::ToLower(name)] = index;
    return index;
  }
  automation::Variant& At(int32_t index) { return values_[static_cast<size_t>(index)]; }

 private:
  std::deque<automation::Variant> values_;
  std::unordered_map<automation::Text, int32_t> index_;  // lower-case names
};

}  // namespace vbscript
