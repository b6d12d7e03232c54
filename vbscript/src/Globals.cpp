#include "Globals.h"

#include "automation/TextCase.h"

namespace vbscript {

int32_t Globals::Find(TextView name) const {
  auto it = index_.find(automation::ToLower(name));
  return it == index_.end() ? -1 : it->second;
}

int32_t Globals::Add(TextView name, GlobalKind kind) {
  auto index = static_cast<int32_t>(entries_.size());
  GlobalEntry& entry = entries_.emplace_back();
  entry.name = automation::Text(name);
  entry.kind = kind;
  index_[automation::ToLower(name)] = index;
  ++generation_;
  return index;
}

int32_t Globals::FindMemberSource(TextView name) const {
  for (size_t i = 0; i < memberSources_.size(); ++i)
    if (memberSources_[i]->GetIdOfName(name) != automation::kDispIdUnknown) return static_cast<int32_t>(i);
  return -1;
}

void Globals::DropValues() noexcept {
  std::vector<automation::Ref<automation::Object>> sources;
  sources.swap(memberSources_);
  ++generation_;
  for (GlobalEntry& entry : entries_) {
    automation::Variant dropped = std::move(entry.value);
    entry.value = automation::Variant();
  }
}

void Globals::Clear() {
  entries_.clear();
  index_.clear();
  memberSources_.clear();
  ++generation_;
}

}  // namespace vbscript
