#include "vbscript/ScriptControl.h"

#include <new>
#include <stdexcept>
#include <type_traits>

#include "Interpreter.h"
#include "automation/TextCase.h"

namespace vbscript {
namespace {

using automation::Arguments;
using automation::Variant;

constexpr uint32_t kGet = automation::kInvokeMethod | automation::kInvokePropertyGet;
constexpr uint32_t kGetPut = kGet | automation::kInvokePropertyPut;

// A caller that reaches the control by dispatch (a script) gets the error without its place in
// this control's code, so that its own statement is reported; LastError() keeps the place.
template <class Call>
Variant Unplaced(Call&& call) {
  try {
    return call();
  } catch (automation::Error& e) {
    e.SetLocation({}, 0, 0, {});
    throw;
  }
}

}  // namespace

const automation::DispatchTable<ScriptControl>& ScriptControl::Table() {
  using Self = ScriptControl;
  static const automation::DispatchTable<ScriptControl> table({
      {u"Language", kGetPut, 0, 0,
       [](Self& s, uint32_t kind, Arguments args) {
         if (automation::IsPut(kind)) s.SetLanguage(automation::PutValue(args).ToText());
         return Variant(s.Language());
       }},
      {u"AddObject", automation::kInvokeMethod, 2, 3,
       [](Self& s, uint32_t, Arguments args) {
         bool members = automation::HasArg(args, 2) && args[2]->ToBool();
         s.AddObject(args[0]->ToText(), args[1]->ToObject(), members);
         return Variant();
       }},
      {u"AddCode", automation::kInvokeMethod, 1, 1,
       [](Self& s, uint32_t, Arguments args) {
         return Unplaced([&] {
           s.AddCode(args[0]->ToText());
           return Variant();
         });
       }},
      {u"Eval", automation::kInvokeMethod, 1, 1,
       [](Self& s, uint32_t, Arguments args) { return Unplaced([&] { return s.Eval(args[0]->ToText()); }); }},
      {u"ExecuteStatement", automation::kInvokeMethod, 1, 1,
       [](Self& s, uint32_t, Arguments args) {
         return Unplaced([&] {
           s.ExecuteStatement(args[0]->ToText());
           return Variant();
         });
       }},
      {u"Timeout", kGetPut, 0, 0,
       [](Self& s, uint32_t kind, Arguments args) {
         if (automation::IsPut(kind)) s.SetTimeout(automation::PutValue(args).ToLong());
         return Variant(s.Timeout());
       }},
      {u"MemoryLimit", kGetPut, 0, 0,
       [](Self& s, uint32_t kind, Arguments args) {
         if (automation::IsPut(kind)) s.SetMemoryLimit(automation::PutValue(args).ToLong());
         return Variant(s.MemoryLimit());
       }},
      {u"Reset", automation::kInvokeMethod, 0, 0,
       [](Self& s, uint32_t, Arguments) {
         s.Reset();
         return Variant();
       }},
  });
  return table;
}

class ScriptControl::Node final : public Collectible {
 public:
  explicit Node(ScriptControl& control) noexcept : control_(control) {}

  automation::Object& AsObject() noexcept override { return control_; }
  void VisitValues(const std::function<void(const Variant&)>& visit) const override {
    if (control_.interpreter_) control_.interpreter_->VisitValues(visit);
  }
  void DropValues() noexcept override {
    if (control_.interpreter_) control_.interpreter_->DropValues();
  }
  CycleRegistry* InnerRegistry() noexcept override {
    return control_.interpreter_ ? &control_.interpreter_->Collectibles() : nullptr;
  }
  bool InUse() const noexcept override { return control_.interpreter_ && control_.interpreter_->Running(); }

 private:
  ScriptControl& control_;
};

ScriptControl::ScriptControl() : node_(std::make_unique<Node>(*this)) {}
ScriptControl::~ScriptControl() = default;

Collectible& ScriptControl::CycleNode() noexcept { return *node_; }

void ScriptControl::SetLanguage(automation::TextView language) {
  if (!automation::EqualsNoCase(language, u"VBScript")) {
    automation::Text text = u"Unknown script language: '";
    text += language;
    text += u"'";
    lastError_ = {automation::errors::InvalidProcedureCall, text, u"ScriptControl", 0, 0, {}};
    throw automation::Error(automation::errors::InvalidProcedureCall, std::move(text), u"ScriptControl");
  }
  if (interpreter_ && interpreter_->Running()) automation::Raise(automation::errors::InvalidProcedureCall);
  language_ = u"VBScript";
  interpreter_ = std::make_unique<Interpreter>();
  interpreter_->SetTimeout(timeout_);
  interpreter_->SetMemoryLimit(memoryLimit_);
}

Interpreter& ScriptControl::Engine() {
  if (!interpreter_)
    throw automation::Error(automation::errors::InvalidProcedureCall, u"The script control's Language is not set",
                            u"ScriptControl");
  return *interpreter_;
}

template <class Call>
auto ScriptControl::Recorded(Call&& call) -> decltype(call()) {
  try {
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      lastError_ = {};
    } else {
      auto result = call();
      lastError_ = {};
      return result;
    }
  } catch (const automation::Error& e) {
    lastError_ = {e.Number(), e.Description(), e.Source(), e.Line(), e.Column(), e.LineText()};
    throw;
  } catch (const std::bad_alloc&) {
    // Memory ran out outside any statement (while compiling, say): the same error 7.
    automation::Error e(automation::errors::OutOfMemory);
    lastError_ = {e.Number(), e.Description(), e.Source(), 0, 0, {}};
    throw e;
  } catch (const std::length_error&) {
    automation::Error e(automation::errors::OutOfMemory);
    lastError_ = {e.Number(), e.Description(), e.Source(), 0, 0, {}};
    throw e;
  }
}

void ScriptControl::AddObject(automation::TextView name, automation::Ref<automation::Object> object, bool addMembers) {
  Recorded([&] { Engine().AddObject(name, std::move(object), addMembers); });
}

void ScriptControl::AddCode(automation::TextView code) {
  Recorded([&] { Engine().AddCode(code); });
}

Variant ScriptControl::Eval(automation::TextView expression) {
  return Recorded([&] { return Engine().Eval(expression); });
}

void ScriptControl::ExecuteStatement(automation::TextView statement) {
  Recorded([&] { Engine().ExecuteStatement(statement); });
}

void ScriptControl::SetTimeout(int32_t milliseconds) {
  if (milliseconds < kNoTimeout) automation::Raise(automation::errors::InvalidProcedureCall);
  timeout_ = milliseconds;
  if (interpreter_) interpreter_->SetTimeout(milliseconds);
}

void ScriptControl::SetMemoryLimit(int32_t megabytes) {
  if (megabytes < kNoMemoryLimit) automation::Raise(automation::errors::InvalidProcedureCall);
  memoryLimit_ = megabytes;
  if (interpreter_) interpreter_->SetMemoryLimit(megabytes);
}

void ScriptControl::Reset() {
  Recorded([&] { Engine().Reset(); });
}

}  // namespace vbscript
