#pragma once
// Runs resolved syntax trees: statements, expressions, calls of script procedures and of host
// objects, On Error handling, the time limit and the recursion limit.
#include <chrono>
#include <memory>
#include <vector>

#include "Ast.h"
#include "CycleRegistry.h"
#include "DynamicLocals.h"
#include "ErrObject.h"
#include "Globals.h"
#include "automation/SafeArray.h"

namespace vbscript {

class ScriptObject;

class Interpreter {
 public:
  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  void AddObject(TextView name, automation::Ref<automation::Object> object, bool addMembers);
  void AddCode(TextView code);
  automation::Variant Eval(TextView expression);
  void ExecuteStatement(TextView code);
  void SetTimeout(int32_t milliseconds) { timeoutMs_ = milliseconds; }
  void SetMemoryLimit(int32_t megabytes) { memoryLimitMb_ = megabytes; }
  // 5 while a script is running.
  void Reset();
  bool Running() const noexcept { return entries_ > 0; }

  // For the cycle search of the engine that made this one's control: the values of the names
  // (VisitValues) and the objects this engine made (Collectibles). DropValues empties the names
  // of an engine that nothing can reach any more; no Class_Terminate runs in it after that.
  template <class Visit>
  void VisitValues(Visit&& visit) const {
    globals_.VisitValues(visit);
  }
  void DropValues() noexcept;
  CycleRegistry& Collectibles() noexcept { return collectibles_; }

  // Calls the global procedure `name` (GetRef objects); 5 when it is gone.
  automation::Variant CallGlobalProcedure(TextView name, automation::Arguments args);

  // A member of a script class instance, as a host or another script reaches it by dispatch.
  automation::Variant InvokeMember(ScriptObject& self, const ast::ClassMember& member, uint32_t kind,
                                   automation::Arguments args);
  // Runs Class_Terminate of an instance whose last reference is gone; errors in it are dropped.
  void Terminate(ScriptObject& self) noexcept;

 private:
  using Variant = automation::Variant;
  enum class Flow : uint8_t { Normal, ExitDo, ExitFor, ExitProcedure };

  struct Frame {
    const ast::Procedure* procedure = nullptr;  // null at top level
    ScriptObject* me = nullptr;                 // the instance a class procedure runs for
    Variant** slots = nullptr;
    const SourceText* source = nullptr;
    bool resumeNext = false;
    std::vector<Variant> withObjects;
    std::shared_ptr<DynamicLocals> dynamicLocals;  // made by the first Execute or Eval in a procedure
  };
  class FrameScope;
  class EntryScope;
  class CallGuard;
  struct ArgPack;

  // ---- Units ----
  void RunUnit(ast::Unit& unit);
  void InitArrays(const std::vector<ast::FixedArray>& arrays, Variant** slots);
  void InitGlobalArrays(const ast::Unit& unit);
  void Keep(std::shared_ptr<ast::Unit> unit);
  void RegisterClasses(const std::shared_ptr<ast::Unit>& unit);
  Variant NewObject(TextView className);

  // ---- Statements ----
  Flow ExecBlock(const ast::Block& block);
  bool Recover(automation::Error& error, const ast::Stmt& stmt);
  Flow Exec(const ast::Stmt& stmt);
  void ExecCall(const ast::CallStmt& s);
  void ExecAssign(const ast::AssignStmt& s);
  void ExecReDim(const ast::ReDimStmt& s);
  void ExecErase(const ast::EraseStmt& s);
  Flow ExecIf(const ast::IfStmt& s);
  Flow ExecSelect(const ast::SelectStmt& s);
  Flow ExecFor(const ast::ForStmt& s);
  Flow ExecForEach(const ast::ForEachStmt& s);
  Flow ExecDo(const ast::DoStmt& s);
  Flow ExecWith(const ast::WithStmt& s);
  Flow LoopBody(const ast::Block& body, Flow exitThis, bool& stop);

  // ---- Expressions ----
  Variant Eval(const ast::Expr& e);
  Variant EvalValue(const ast::Expr& e);
  const Variant& Peek(const ast::Expr& e, Variant& scratch);
  Variant EvalName(const ast::Name& n);
  Variant EvalMember(const ast::Member& m);
  Variant EvalApply(const ast::Apply& a);
  Variant EvalBinary(const ast::Binary& b);
  Variant ConcatLocal(const Variant& left, const Variant& right);
  Variant Access(Variant& value, const ast::ExprList& args, bool hasParens, TextView name);
  Variant CallBuiltin(const builtins::FunctionDef& f, const ast::Name& n);
  Variant CallIntrinsic(const ast::Name& n);
  Variant CallScript(const ast::Procedure& p, const ast::ExprList& args);
  Variant CallProcedure(const ast::Procedure& p, automation::Arguments args, ScriptObject* me = nullptr);
  Variant& FieldElement(Variant& field, automation::Arguments indexes);
  Variant InvokeByName(automation::Object& object, TextView name, const ast::ExprList& args, uint32_t kind,
                       const Variant* putValue = nullptr);
  Variant InvokeDefault(const Variant& object, const ast::ExprList& args, uint32_t kind,
                        const Variant* putValue = nullptr);
  automation::Object& RequireObject(const Variant& value, TextView name);
  const Variant& WithObject();

  // ---- References (by-reference arguments, assignment targets) ----
  // The variable a plain name stands for, or null when it is no variable.
  Variant* VariableOf(const ast::Name& n);
  // The variable or array element an argument names; null for any other expression.
  Variant* Reference(const ast::Expr& e, ArgPack& pack);
  Variant& ArrayElement(Variant& array, const ast::ExprList& indexes);
  Variant* ElementReference(const ast::Expr& e);
  Variant* ExecutedLocal(const ast::Name& n);
  Variant& LoopVariable(const ast::Name& n);
  int32_t DynamicGlobal(const ast::Name& n);
  void Prepare(ArgPack& pack, const ast::ExprList& args, const ast::Procedure* byValueOf = nullptr);
  void AssignTo(const ast::Expr& target, Variant value, bool isSet);
  void AssignName(const ast::Name& n, Variant value, bool isSet);

  // ---- Eval / Execute from scripts ----
  Variant EvalText(TextView text);
  void ExecuteText(TextView text, bool global);
  DynamicLocals* CallLocals();
  Variant MakeProcedureRef(TextView name);

  // ---- Limits ----
  // Every loop step and call: the deadline (a cheap clock), now and then the memory budget.
  void Tick() { CheckLimits(); }
  void CheckLimits();

  // Drops the script's variables while the engine still works, so Class_Terminate runs for
  // instances they held last.
  void ReleaseVariables() noexcept;

  CycleRegistry collectibles_;  // first in, last out: every other member may release objects it lists
  Globals globals_;
  std::vector<std::shared_ptr<ast::Unit>> units_;
  automation::Ref<ErrObject> err_;
  builtins::Context builtinContext_;
  Frame* frame_ = nullptr;
  int32_t timeoutMs_ = 10000;
  int32_t memoryLimitMb_ = 4096;
  uint32_t ticks_ = 0;
  int entries_ = 0;
  bool tearingDown_ = false;  // no Class_Terminate while globals are being dropped
  bool builtinStatement_ = false;  // the built-in about to be called is a statement's own
  std::shared_ptr<Interpreter*> self_;  // GetRef objects reach the engine through this while it lives
};

}  // namespace vbscript
