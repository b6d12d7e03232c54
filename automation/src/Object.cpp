#include "automation/Object.h"

#include <vector>

#include "automation/Error.h"

namespace automation {

class ReleaseQueue {
 public:
  static void Dispose(Object* object) noexcept {
    State& state = Current();
    if (state.draining) {
      try {
        state.waiting.push_back(object);
        return;
      } catch (...) {
        // No room to queue it: destroy it here, deeper on the stack but still sound.
      }
    }
    state.draining = true;
    const size_t floor = state.floor;
    object->LastReleased();
    while (state.waiting.size() > floor) {
      Object* next = state.waiting.back();
      state.waiting.pop_back();
      next->LastReleased();
    }
    state.draining = false;
  }

  struct State {
    std::vector<Object*> waiting;
    size_t floor = 0;  // entries below belong to an enclosing release
    bool draining = false;
  };
  static State& Current() noexcept {
    [[gnu::tls_model("initial-exec")]] thread_local State state;
    return state;
  }
};

void Object::Dispose(Object* object) noexcept { ReleaseQueue::Dispose(object); }

ImmediateReleases::ImmediateReleases() noexcept {
  ReleaseQueue::State& state = ReleaseQueue::Current();
  saved_ = state.draining;
  floor_ = state.floor;
  state.draining = false;
  state.floor = state.waiting.size();
}

ImmediateReleases::~ImmediateReleases() {
  ReleaseQueue::State& state = ReleaseQueue::Current();
  state.draining = saved_;
  state.floor = floor_;
}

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
