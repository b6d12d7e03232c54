#include "CycleRegistry.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "automation/SafeArray.h"

namespace vbscript {
namespace {

using automation::Object;
using automation::SafeArray;
using automation::Variant;

// Calls `found` for every object that `value` refers to, through arrays of any nesting, with no
// recursion.
template <class Found>
void ObjectsIn(const Variant& value, Found&& found) {
  if (value.IsObject()) {
    if (Object* o = value.RawObject()) found(o);
    return;
  }
  if (!value.IsArray()) return;
  std::vector<const SafeArray*> arrays{value.RawArray()};
  while (!arrays.empty()) {
    const SafeArray* array = arrays.back();
    arrays.pop_back();
    for (const Variant& element : array->Data()) {
      if (element.IsObject()) {
        if (Object* o = element.RawObject()) found(o);
      } else if (element.IsArray()) {
        arrays.push_back(element.RawArray());
      }
    }
  }
}

thread_local int breaking = 0;

class BreakingScope {
 public:
  BreakingScope() noexcept { ++breaking; }
  ~BreakingScope() { --breaking; }
  BreakingScope(const BreakingScope&) = delete;
  BreakingScope& operator=(const BreakingScope&) = delete;
};

}  // namespace

bool CycleRegistry::Breaking() noexcept { return breaking > 0; }

Collectible::~Collectible() {
  if (registry_) registry_->Remove(*this);
}

CycleRegistry::~CycleRegistry() {
  for (Collectible* c = first_; c;) {
    Collectible* next = c->next_;
    c->registry_ = nullptr;
    c->previous_ = c->next_ = nullptr;
    c = next;
  }
}

void CycleRegistry::Add(Collectible& object) noexcept {
  if (object.registry_) return;
  object.registry_ = this;
  object.previous_ = nullptr;
  object.next_ = first_;
  if (first_) first_->previous_ = &object;
  first_ = &object;
  ++count_;
}

void CycleRegistry::Remove(Collectible& object) noexcept {
  if (object.registry_ != this) return;
  if (object.previous_) object.previous_->next_ = object.next_;
  else first_ = object.next_;
  if (object.next_) object.next_->previous_ = object.previous_;
  object.registry_ = nullptr;
  object.previous_ = object.next_ = nullptr;
  --count_;
}

void CycleRegistry::BreakCycles() noexcept {
  // What goes, goes within this call, not later from an enclosing release's queue.
  automation::ImmediateReleases immediate;
  BreakingScope scope;
  try {
    std::vector<Collectible*> objects;
    objects.reserve(count_);
    std::unordered_map<const Object*, size_t> indexOf;
    // This registry and those of the idle controls it reaches, each once.
    std::vector<const CycleRegistry*> registries{this};
    std::unordered_set<const CycleRegistry*> seen{this};
    for (size_t r = 0; r < registries.size(); ++r) {
      for (Collectible* c = registries[r]->first_; c; c = c->next_) {
        if (!indexOf.emplace(&c->AsObject(), objects.size()).second) continue;
        objects.push_back(c);
        // A running engine's objects are in use by its statements; they are left alone.
        if (c->InUse()) continue;
        if (const CycleRegistry* inner = c->InnerRegistry(); inner && seen.insert(inner).second)
          registries.push_back(inner);
      }
    }
    // References among registered objects; any beyond them come from outside.
    std::vector<uint32_t> inner(objects.size(), 0);
    for (Collectible* c : objects) {
      c->VisitValues([&](const Variant& v) {
        ObjectsIn(v, [&](Object* o) {
          if (auto it = indexOf.find(o); it != indexOf.end()) ++inner[it->second];
        });
      });
    }
    std::vector<bool> live(objects.size(), false);
    std::vector<size_t> work;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->AsObject().RefCount() > inner[i] || objects[i]->InUse()) {
        live[i] = true;
        work.push_back(i);
      }
    }
    while (!work.empty()) {
      const size_t i = work.back();
      work.pop_back();
      objects[i]->VisitValues([&](const Variant& v) {
        ObjectsIn(v, [&](Object* o) {
          auto it = indexOf.find(o);
          if (it != indexOf.end() && !live[it->second]) {
            live[it->second] = true;
            work.push_back(it->second);
          }
        });
      });
    }
    // Hold every unreachable object while emptying them, so none goes before all are emptied.
    std::vector<std::pair<automation::Ref<Object>, Collectible*>> held;
    for (size_t i = 0; i < objects.size(); ++i)
      if (!live[i]) held.emplace_back(automation::Ref<Object>(&objects[i]->AsObject()), objects[i]);
    for (auto& [ref, object] : held) object->DropValues();
    held.clear();
  } catch (...) {
    // Out of memory for the bookkeeping: the cycles stay, nothing else is harmed.
  }
}

}  // namespace vbscript
