#pragma once
// Reference-counted objects reachable by member name (late binding).
#include <atomic>
#include <cstdint>
#include <span>

#include "automation/Ref.h"
#include "automation/Text.h"

namespace automation {

class Variant;

using DispId = int32_t;
inline constexpr DispId kDispIdValue = 0;         // the default member
inline constexpr DispId kDispIdUnknown = -1;      // no member of that name
inline constexpr DispId kDispIdNewEnum = -4;      // For Each support

// What a late-bound call asks for; a plain `obj.Name` read passes Method | PropertyGet.
enum InvokeKind : uint32_t {
  kInvokeMethod = 1,
  kInvokePropertyGet = 2,
  kInvokePropertyPut = 4,     // Let: assignment by value
  kInvokePropertyPutRef = 8,  // Set: assignment by reference
};

// Arguments in source order. Every element points to a live Variant: a by-reference argument points
// at the caller's variable (a callee that writes through it changes the variable), an expression
// argument at a temporary. A left-out optional argument is Variant::Missing(). For a property put
// the assigned value is the last element.
using Arguments = std::span<Variant* const>;

class Enumerator;

class Object {
 public:
  Object() noexcept = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  void AddRef() noexcept { ++refs_; }
  void Release() noexcept {
    if (--refs_ == 0) Dispose(this);
  }
  uint32_t RefCount() const noexcept { return refs_; }

  // The member called `name` (case-insensitive), or kDispIdUnknown.
  virtual DispId GetIdOfName(TextView name) = 0;
  // Calls member `id`. Raises 438 for an unknown member or a kind it does not support, 450 for a
  // wrong argument count, and whatever the member itself raises.
  virtual Variant Invoke(DispId id, uint32_t kind, Arguments args) = 0;
  // The class name TypeName reports.
  virtual Text TypeName() const = 0;
  // An enumerator for For Each, or null when the object is no collection.
  virtual Ref<Enumerator> NewEnum() { return nullptr; }

 protected:
  // Runs once the last reference is gone; the default deletes the object. An override may run
  // code that takes new references (the object then lives on) and calls FinishRelease() at its end.
  virtual void LastReleased() noexcept { delete this; }
  // Drops a reference taken inside LastReleased(); deletes the object when it was the last.
  void FinishRelease() noexcept {
    if (--refs_ == 0) delete this;
  }

 private:
  // Objects whose last reference goes while another one is being destroyed wait in a per-thread
  // queue, so that freeing a long chain of objects is a loop, not a recursion as deep as the chain.
  static void Dispose(Object* object) noexcept;
  friend class ReleaseQueue;

  uint32_t refs_ = 0;
};

// While one lives, objects released on this thread are destroyed at once again (the enclosing
// release's queue waits). Script code run from a destructor uses it, so that its own releases
// happen in statement order.
class ImmediateReleases {
 public:
  ImmediateReleases() noexcept;
  ~ImmediateReleases();
  ImmediateReleases(const ImmediateReleases&) = delete;
  ImmediateReleases& operator=(const ImmediateReleases&) = delete;

 private:
  bool saved_;
  size_t floor_;
};

// Iteration state of one For Each loop.
class Enumerator {
 public:
  virtual ~Enumerator() = default;
  void AddRef() noexcept { ++refs_; }
  void Release() noexcept {
    if (--refs_ == 0) delete this;
  }
  // Stores the next element and returns true, or returns false at the end.
  virtual bool Next(Variant& out) = 0;

 private:
  uint32_t refs_ = 0;
};

}  // namespace automation

// Variant needs Object complete and the other way round for the helpers below.
#include "automation/Variant.h"

namespace automation {

// Convenience for callers: name lookup and call in one step (438 when the name is unknown).
Variant CallByName(Object& object, TextView name, uint32_t kind, Arguments args);
Variant GetProperty(Object& object, TextView name);
void LetProperty(Object& object, TextView name, Variant value);
void SetProperty(Object& object, TextView name, Variant value);
Variant CallMethod(Object& object, TextView name, std::span<Variant> args = {});

}  // namespace automation
