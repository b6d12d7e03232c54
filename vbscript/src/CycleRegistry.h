#pragma once
// Objects of a script that can hold other values (class instances, Dictionaries, script controls)
// register with the engine that made them. Reference counting cannot free a cycle among them, so
// at Reset and at its end the engine looks for registered objects that nothing outside the
// registered ones holds, and empties them; what a host still holds, and all it reaches, stays as it
// is. A script control's own engine has a registry too: its objects and the names of that engine
// (where a control may hold itself) take part in the search as well.
#include <functional>

#include "automation/Object.h"

namespace vbscript {

class CycleRegistry;

class Collectible {
 public:
  Collectible() = default;
  Collectible(const Collectible&) = delete;
  Collectible& operator=(const Collectible&) = delete;
  virtual ~Collectible();

  virtual automation::Object& AsObject() noexcept = 0;
  // Calls `visit` for every value the object holds.
  virtual void VisitValues(const std::function<void(const automation::Variant&)>& visit) const = 0;
  // Drops every value it holds.
  virtual void DropValues() noexcept = 0;
  // The registry of an engine the object runs (a script control), or null.
  virtual CycleRegistry* InnerRegistry() noexcept { return nullptr; }
  // True while the object is busy (a control whose engine runs): it stays, whatever holds it.
  virtual bool InUse() const noexcept { return false; }

 private:
  friend class CycleRegistry;
  CycleRegistry* registry_ = nullptr;
  Collectible* previous_ = nullptr;
  Collectible* next_ = nullptr;
};

class CycleRegistry {
 public:
  CycleRegistry() = default;
  CycleRegistry(const CycleRegistry&) = delete;
  CycleRegistry& operator=(const CycleRegistry&) = delete;
  // Objects still alive forget the registry.
  ~CycleRegistry();

  void Add(Collectible& object) noexcept;
  void Remove(Collectible& object) noexcept;
  // Empties the registered objects, here and in the registries of registered controls that are
  // not running, that only other such objects hold. No script code of this engine may be running.
  void BreakCycles() noexcept;
  size_t Count() const noexcept { return count_; }
  // True on this thread while cycles are being broken: the objects that go then get no
  // Class_Terminate, as no script code may run in the middle of it.
  static bool Breaking() noexcept;

 private:
  Collectible* first_ = nullptr;
  size_t count_ = 0;
};

}  // namespace vbscript
