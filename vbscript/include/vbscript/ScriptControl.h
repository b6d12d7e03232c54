#pragma once
// A VBScript engine behind the interface of a script control.
//
//   vbscript::ScriptControl control;
//   control.SetLanguage(u"VBScript");
//   control.AddObject(u"Convert", convertObject);       // reachable as "Convert" in scripts
//   control.AddCode(scriptText);                        // compiles all, then runs the top-level code
//   automation::Variant v = control.Eval(u"1 + 2");
//
// Every failure throws automation::Error with the VBScript error number and description, the
// source ("Microsoft VBScript compilation error" / "... runtime error", or whatever a host object
// raised) and the line, column and line text in the script; LastError() keeps a copy.
// Script code calls host objects only through automation::Object::GetIdOfName / Invoke.
//
// The control is itself an automation object (members Language, AddObject, AddCode, Eval,
// ExecuteStatement, Timeout, MemoryLimit, Reset); to hand it to scripts or other hosts create it with
// automation::MakeRef so that reference counting owns it.
#include <cstdint>
#include <memory>

#include "automation/DispatchTable.h"

namespace vbscript {

class Interpreter;
class Collectible;

// The error a running script gets when it outlives the control's Timeout; On Error cannot catch it.
// A control that runs inside a script (a nested control, a host that runs scripts again) is
// bounded by the time and memory limits of the outermost one as well as by its own.
inline constexpr int32_t kTimeoutError = static_cast<int32_t>(0x80004004u);

// What the last failed call reported; number 0 after a call that succeeded.
struct ScriptError {
  int32_t number = 0;
  automation::Text description;
  automation::Text source;
  int32_t line = 0;    // from 1; 0 when the error has no place in a script
  int32_t column = 0;  // from 1
  automation::Text lineText;
};

class ScriptControl : public automation::Dispatchable<ScriptControl> {
 public:
  static constexpr const char16_t* kTypeName = u"ScriptControl";
  static const automation::DispatchTable<ScriptControl>& Table();

  static constexpr int32_t kDefaultTimeout = 10000;  // milliseconds
  static constexpr int32_t kNoTimeout = -1;

  ScriptControl();
  ~ScriptControl() override;

  // "VBScript" in any case; any other name raises error 5. Changing the language resets the engine.
  void SetLanguage(automation::TextView language);
  const automation::Text& Language() const noexcept { return language_; }

  // Makes `object` a global name of the scripts; with `addMembers` its members become global names
  // too. A name that is already taken raises 457.
  void AddObject(automation::TextView name, automation::Ref<automation::Object> object, bool addMembers = false);

  // Compiles the whole text (a syntax error stops it before any statement runs), keeps its
  // procedures and variables for later code, then runs its top-level statements.
  void AddCode(automation::TextView code);
  // Evaluates one expression in the global scope (`=` compares).
  automation::Variant Eval(automation::TextView expression);
  // Runs statements in the global scope (`=` assigns).
  void ExecuteStatement(automation::TextView statement);

  // Milliseconds a call may run before it stops with kTimeoutError; kNoTimeout for no limit.
  int32_t Timeout() const noexcept { return timeout_; }
  void SetTimeout(int32_t milliseconds);

  // Megabytes the process may grow by while a call runs; beyond it the script stops with error 7
  // ("Out of memory"), as it does when an allocation fails. kNoMemoryLimit for none.
  static constexpr int32_t kDefaultMemoryLimit = 4096;
  static constexpr int32_t kNoMemoryLimit = -1;
  int32_t MemoryLimit() const noexcept { return memoryLimit_; }
  void SetMemoryLimit(int32_t megabytes);

  const ScriptError& LastError() const noexcept { return lastError_; }

  // Drops all code, variables and added objects; the language stays.
  void Reset();

  // The control as the engine of a script that created it sees it when that engine looks for
  // cycles: a control may hold itself, or objects that hold it, through its names.
  Collectible& CycleNode() noexcept;

 private:
  class Node;

  Interpreter& Engine();
  template <class Call>
  auto Recorded(Call&& call) -> decltype(call());

  automation::Text language_;
  int32_t timeout_ = kDefaultTimeout;
  int32_t memoryLimit_ = kDefaultMemoryLimit;
  std::unique_ptr<Interpreter> interpreter_;
  ScriptError lastError_;
  std::unique_ptr<Node> node_;  // last, so that it leaves its registry before the engine goes
};

}  // namespace vbscript
