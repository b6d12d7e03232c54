#pragma once
// A per-class table of members for objects implemented in C++: name lookup, kind and argument-count
// checks, then a call of the member's handler.
#include <initializer_list>
#include <new>
#include <vector>

#include "automation/Error.h"
#include "automation/Object.h"
#include "automation/TextCase.h"

namespace automation {

inline constexpr int kParamArray = -1;  // maxArgs of a member whose last parameter is a parameter array

template <class T>
class DispatchTable {
 public:
  // A member's handler; for property puts the assigned value is the last argument.
  using Handler = Variant (*)(T& self, uint32_t kind, Arguments args);

  struct Member {
    const char16_t* name;
    uint32_t kinds;  // kInvoke* bits the member accepts
    int minArgs;     // arguments a get or method call needs (a put needs one more)
    int maxArgs;     // kParamArray for any number
    Handler handler;
  };

  // Members in interface order get ids 1, 2, ...; `defaultMember` names the member behind id 0.
  DispatchTable(std::initializer_list<Member> members, const char16_t* defaultMember = nullptr)
      : members_(members) {
    if (defaultMember) defaultId_ = Find(defaultMember);
  }

  DispId Find(TextView name) const {
    for (size_t i = 0; i < members_.size(); ++i)
      if (EqualsNoCase(name, members_[i].name)) return static_cast<DispId>(i + 1);
    return kDispIdUnknown;
  }

  Variant Invoke(T& self, DispId id, uint32_t kind, Arguments args) const {
    if (id == kDispIdValue) id = defaultId_;
    if (id < 1 || static_cast<size_t>(id) > members_.size()) Raise(errors::ObjectDoesNotSupportMember);
    const Member& m = members_[static_cast<size_t>(id - 1)];
    uint32_t accepted = kind & m.kinds;
    if (!accepted) Raise(errors::ObjectDoesNotSupportMember);
    const bool put = (accepted & (kInvokePropertyPut | kInvokePropertyPutRef)) != 0;
    const int given = static_cast<int>(args.size()) - (put ? 1 : 0);
    if (given < m.minArgs || (m.maxArgs != kParamArray && given > m.maxArgs))
      Raise(errors::WrongNumberOfArguments);
    try {
      return m.handler(self, accepted, args);
    } catch (const std::bad_alloc&) {
      // Callers by name see every failure as a numbered error.
      Raise(errors::OutOfMemory);
    }
  }

  const std::vector<Member>& Members() const { return members_; }

 private:
  std::vector<Member> members_;
  DispId defaultId_ = kDispIdUnknown;
};

// Base for C++ classes published by dispatch: T provides `static const DispatchTable<T>& Table();`
// and `static constexpr const char16_t* kTypeName`.
template <class T>
class Dispatchable : public Object {
 public:
  DispId GetIdOfName(TextView name) override { return T::Table().Find(name); }
  Variant Invoke(DispId id, uint32_t kind, Arguments args) override {
    return T::Table().Invoke(static_cast<T&>(*this), id, kind, args);
  }
  Text TypeName() const override { return T::kTypeName; }
};

// Argument helpers for handlers.
inline bool IsPut(uint32_t kind) { return (kind & (kInvokePropertyPut | kInvokePropertyPutRef)) != 0; }
inline const Variant& PutValue(Arguments args) { return *args.back(); }
inline bool HasArg(Arguments args, size_t i) { return i < args.size() && !args[i]->IsMissing(); }

}  // namespace automation
