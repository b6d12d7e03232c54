#pragma once
// The engine's global names: variables, constants and procedures of every unit added so far, and
// the host objects. Entries never move, so by-reference arguments may point at their values.
#include <deque>
#include <unordered_map>
#include <vector>

#include "Ast.h"
#include "automation/Object.h"

namespace vbscript {

enum class GlobalKind : uint8_t { Variable, Constant, Procedure, HostObject, Class };

struct GlobalEntry {
  automation::Text name;
  GlobalKind kind = GlobalKind::Variable;
  automation::Variant value;                 // variables, constants, host objects
  const ast::Procedure* procedure = nullptr;
  const ast::ClassDecl* classDecl = nullptr;
  std::shared_ptr<const ast::Unit> unit;     // a class's code, kept by its instances
};

class Globals {
 public:
  // Index of the entry called `name` (any case), or -1.
  int32_t Find(TextView name) const;
  int32_t Add(TextView name, GlobalKind kind);
  GlobalEntry& At(int32_t index) { return entries_[static_cast<size_t>(index)]; }
  int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
  // Changes whenever a name is added, so cached lookups know when to look again.
  uint32_t Generation() const noexcept { return generation_; }

  // Objects added with addMembers: their members are global names.
  void AddMemberSource(automation::Ref<automation::Object> object) { memberSources_.push_back(std::move(object)); }
  // Index of the first member source that knows `name`, or -1.
  int32_t FindMemberSource(TextView name) const;
  automation::Object& MemberSource(int32_t index) const { return *memberSources_[static_cast<size_t>(index)]; }

  void Clear();
  // Every value the names hold (host objects, variables, objects added with their members), for
  // the cycle search; DropValues empties them and keeps the names.
  template <class Visit>
  void VisitValues(Visit&& visit) const {
    for (const GlobalEntry& entry : entries_) visit(entry.value);
    for (const auto& source : memberSources_) visit(automation::Variant(source));
  }
  void DropValues() noexcept;

 private:
  std::deque<GlobalEntry> entries_;
  std::unordered_map<automation::Text, int32_t> index_;  // lower-case names
  std::vector<automation::Ref<automation::Object>> memberSources_;
  uint32_t generation_ = 1;
};

}  // namespace vbscript
