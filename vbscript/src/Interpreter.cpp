#include "Interpreter.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "ObjectFactory.h"
#include "Operators.h"
#include "Parser.h"
#include "ProcedureRef.h"
#include "ScriptObject.h"
#include "Resolver.h"
#include "RunLimits.h"
#include "UserInterfaceHook.h"
#include "automation/TextCase.h"
#include "vbscript/ScriptControl.h"

namespace vbscript {

using namespace ast;
using automation::Arguments;
using automation::Error;
using automation::Object;
using automation::Raise;
using automation::Ref;
using automation::SafeArray;
using automation::Text;
using automation::Variant;
namespace errors = automation::errors;

namespace {

constexpr uint32_t kGet = automation::kInvokeMethod | automation::kInvokePropertyGet;
constexpr uint32_t kPut = automation::kInvokePropertyPut;
constexpr uint32_t kPutRef = automation::kInvokePropertyPutRef;
constexpr int32_t kUnqualifiedReference = 505;

// A condition's truth; as in VBScript a Null condition is simply not true.
bool Holds(const Variant& condition) { return !condition.IsNull() && ops::IsTrue(condition); }

// The description stays the standard text; the host's report shows the line that names the culprit.
[[noreturn]] void RaiseNamed(int32_t number, TextView) { Raise(number); }

// Text built at run time that does not compile is one "Syntax error" of the statement running it.
template <class ParseText>
std::unique_ptr<Unit> ParseRunTimeText(ParseText parse, TextView text) {
  try {
    return parse(std::make_shared<SourceText>(text, SourceText::Origin::RunTimeText));
  } catch (const Error& e) {
    // Compile errors only: a text nested too deep stays "Out of stack space".
    if (e.Source() != kCompileErrorSource || e.Number() < 1000 || e.Number() > 1099) throw;
    constexpr int32_t kSyntaxError = 1002;
    throw Error(kSyntaxError, automation::StandardDescription(kSyntaxError), kCompileErrorSource);
  }
}

// The text Execute and ExecuteGlobal run: a string, nothing else.
TextView ExecutedText(const Variant& v) {
  if (!v.IsString()) Raise(errors::TypeMismatch);
  return v.RawText();
}

// Arrays larger than this fail with error 7 rather than taking the machine's memory.
constexpr int64_t kMaxArrayElements = int64_t{1} << 24;

std::vector<SafeArray::Bound> BoundsOf(const std::vector<int32_t>& upperBounds) {
  std::vector<SafeArray::Bound> bounds;
  int64_t elements = 1;
  for (int32_t ub : upperBounds) {
    if (ub < -1) Raise(errors::SubscriptOutOfRange);
    elements *= int64_t{ub} + 1;
    if (elements > kMaxArrayElements) Raise(errors::OutOfMemory);
    bounds.push_back({0, ub + 1});
  }
  limits::ReserveMemory(static_cast<size_t>(elements) * sizeof(Variant));
  return bounds;
}

Variant MakeArray(const std::vector<int32_t>& upperBounds, bool fixed) {
  std::vector<SafeArray::Bound> bounds = BoundsOf(upperBounds);
  auto array = std::make_shared<SafeArray>(std::move(bounds));
  array->SetFixed(fixed);
  return Variant(std::move(array));
}

}  // namespace

// Arguments of one call: pointers to the caller's variables where they are passed by reference,
// to temporaries otherwise. Array elements passed by reference keep their array locked.
struct Interpreter::ArgPack {
  std::vector<Variant> temps;
  std::vector<Variant*> pointers;
  std::vector<std::shared_ptr<SafeArray>> locked;

  ~ArgPack() {
    for (auto& array : locked) --array->locks;
  }
  void Reserve(size_t n) {
    temps.reserve(n);
    pointers.reserve(n);
  }
  void AddValue(Variant v) {
    temps.push_back(std::move(v));
    pointers.push_back(&temps.back());
  }
  Arguments Args() const { return Arguments(pointers.data(), pointers.size()); }
};

class Interpreter::FrameScope {
 public:
  FrameScope(Interpreter& in, Frame& frame) : in_(in), saved_(in.frame_) { in.frame_ = &frame; }
  ~FrameScope() { in_.frame_ = saved_; }

 private:
  Interpreter& in_;
  Frame* saved_;
};

// One call from a host into the engine: a level of recursion, and the outermost one starts this
// engine's time and memory limits (within those of any script running it).
class Interpreter::EntryScope {
 public:
  explicit EntryScope(Interpreter& in) : in_(in) {
    if (in.entries_ == 0) run_.emplace(in.timeoutMs_, in.memoryLimitMb_);
    ++in.entries_;
  }
  ~EntryScope() { --in_.entries_; }

 private:
  limits::DepthScope level_;
  Interpreter& in_;
  std::optional<limits::RunScope> run_;
};

class Interpreter::CallGuard {
 public:
  explicit CallGuard(Interpreter& in) { in.Tick(); }

 private:
  limits::DepthScope level_;
};

Interpreter::Interpreter() : err_(automation::MakeRef<ErrObject>()), self_(std::make_shared<Interpreter*>(this)) {}

Interpreter::~Interpreter() {
  // The engine often ends inside the release of its control's last reference: what its variables
  // held must go now, not wait in that release's queue while the cycles below are broken.
  automation::ImmediateReleases immediate;
  ReleaseVariables();
  *self_ = nullptr;
  tearingDown_ = true;
  collectibles_.BreakCycles();
}

void Interpreter::ReleaseVariables() noexcept {
  if (entries_ > 0) return;
  // Class_Terminate may store new instances in variables; a few rounds take those too.
  for (int round = 0; round < 4; ++round) {
    bool released = false;
    for (int32_t i = 0; i < globals_.Count(); ++i) {
      GlobalEntry& entry = globals_.At(i);
      if (entry.kind != GlobalKind::Variable || !(entry.value.IsObject() || entry.value.IsArray())) continue;
      Variant dropped = std::move(entry.value);
      entry.value = Variant();
      released = true;  // `dropped` goes here, and with it perhaps the instance's last reference

    }
    if (!released) return;
  }
}

void Interpreter::DropValues() noexcept {
  if (entries_ > 0) return;
  tearingDown_ = true;
  globals_.DropValues();
}

// ---------------------------------------------------------------------------------------------
// Units

void Interpreter::AddObject(TextView name, Ref<Object> object, bool addMembers) {
  if (globals_.Find(name) >= 0) Raise(errors::KeyAlreadyAssociated);
  int32_t index = globals_.Add(name, GlobalKind::HostObject);
  globals_.At(index).value = Variant(object);
  if (addMembers && object) globals_.AddMemberSource(std::move(object));
}

void Interpreter::AddCode(TextView code) {
  limits::DepthScope level;
  std::shared_ptr<Unit> unit = ParseProgram(std::make_shared<SourceText>(code));
  Resolve(*unit, globals_);
  RegisterClasses(unit);
  units_.push_back(unit);
  RunUnit(*unit);
}

void Interpreter::ExecuteStatement(TextView code) {
  limits::DepthScope level;
  std::shared_ptr<Unit> unit = ParseProgram(std::make_shared<SourceText>(code));
  Resolve(*unit, globals_);
  RegisterClasses(unit);
  Keep(unit);
  RunUnit(*unit);
}

void Interpreter::RegisterClasses(const std::shared_ptr<Unit>& unit) {
  for (const auto& cls : unit->classes) globals_.At(globals_.Find(cls->name)).unit = unit;
}

Variant Interpreter::Eval(TextView expression) {
  auto unit = ParseExpressionUnit(std::make_shared<SourceText>(expression));
  Resolve(*unit, globals_);
  EntryScope entry(*this);
  Frame frame;
  frame.source = unit->source.get();
  FrameScope scope(*this, frame);
  try {
    return Eval(*unit->expression);
  } catch (Error& e) {
    frame.source->Locate(e, unit->expression->line, unit->expression->column);
    if (e.Source().empty()) e.SetSource(kRuntimeErrorSource);
    throw;
  }
}

// Units that define procedures or classes stay: globals point at them.
void Interpreter::Keep(std::shared_ptr<Unit> unit) {
  if (!unit->procedures.empty() || !unit->classes.empty()) units_.push_back(std::move(unit));
}

void Interpreter::RunUnit(Unit& unit) {
  EntryScope entry(*this);
  InitGlobalArrays(unit);
  Frame frame;
  frame.source = unit.source.get();
  FrameScope scope(*this, frame);
  ExecBlock(unit.body);
}

void Interpreter::InitGlobalArrays(const Unit& unit) {
  for (const auto& a : unit.globalArrays)
    globals_.At(a.slot).value = MakeArray(a.upperBounds, !a.upperBounds.empty());
}

void Interpreter::InitArrays(const std::vector<FixedArray>& arrays, Variant** slots) {
  for (const auto& a : arrays) *slots[a.slot] = MakeArray(a.upperBounds, !a.upperBounds.empty());
}

void Interpreter::Reset() {
  if (entries_ > 0) Raise(errors::InvalidProcedureCall);
  ReleaseVariables();
  // Instances and GetRef objects that hosts still hold refer to globals about to go: cut them off.
  *self_ = nullptr;
  self_ = std::make_shared<Interpreter*>(this);
  tearingDown_ = true;
  globals_.Clear();
  units_.clear();
  collectibles_.BreakCycles();
  tearingDown_ = false;
  err_->Clear();
}

void Interpreter::CheckLimits() {
  limits::CheckDeadline();
  if ((++ticks_ & 0x3FF) == 0) limits::CheckMemory();
}

// ---------------------------------------------------------------------------------------------
// Statements

Interpreter::Flow Interpreter::ExecBlock(const Block& block) {
  for (const auto& stmt : block) {
    try {
      Flow flow = Exec(*stmt);
      if (flow != Flow::Normal) return flow;
    } catch (Error& e) {
      if (!Recover(e, *stmt)) throw;
    } catch (const std::bad_alloc&) {
      Error e(errors::OutOfMemory);
      if (!Recover(e, *stmt)) throw e;
    } catch (const std::length_error&) {
      Error e(errors::OutOfMemory);
      if (!Recover(e, *stmt)) throw e;
    }
  }
  return Flow::Normal;
}

// Places the error at the statement; true when On Error Resume Next takes it.
bool Interpreter::Recover(Error& error, const Stmt& stmt) {
  frame_->source->Locate(error, stmt.line, stmt.column);
  if (error.Source().empty()) error.SetSource(kRuntimeErrorSource);
  if (!frame_->resumeNext || limits::Expired()) return false;
  err_->Set(error);
  return true;
}

Interpreter::Flow Interpreter::Exec(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::Call: ExecCall(static_cast<const CallStmt&>(s)); return Flow::Normal;
    case StmtKind::Assign: ExecAssign(static_cast<const AssignStmt&>(s)); return Flow::Normal;
    case StmtKind::ReDim: ExecReDim(static_cast<const ReDimStmt&>(s)); return Flow::Normal;
    case StmtKind::Erase: ExecErase(static_cast<const EraseStmt&>(s)); return Flow::Normal;
    case StmtKind::If: return ExecIf(static_cast<const IfStmt&>(s));
    case StmtKind::Select: return ExecSelect(static_cast<const SelectStmt&>(s));
    case StmtKind::For: return ExecFor(static_cast<const ForStmt&>(s));
    case StmtKind::ForEach: return ExecForEach(static_cast<const ForEachStmt&>(s));
    case StmtKind::Do: return ExecDo(static_cast<const DoStmt&>(s));
    case StmtKind::With: return ExecWith(static_cast<const WithStmt&>(s));
    case StmtKind::Exit:
      switch (static_cast<const ExitStmt&>(s).what) {
        case ExitKind::Do: return Flow::ExitDo;
        case ExitKind::For: return Flow::ExitFor;
        case ExitKind::Procedure: return Flow::ExitProcedure;
      }
      return Flow::Normal;
    case StmtKind::OnError:
      frame_->resumeNext = static_cast<const OnErrorStmt&>(s).resumeNext;
      err_->Clear();
      return Flow::Normal;
    case StmtKind::Nop: return Flow::Normal;
  }
  return Flow::Normal;
}

// Conversions are no procedures to Call.
static bool IsConversion(const builtins::FunctionDef& f) {
  static const builtins::FunctionDef* const kConversions[] = {
      builtins::FindFunction(u"CBool"), builtins::FindFunction(u"CByte"), builtins::FindFunction(u"CCur"),
      builtins::FindFunction(u"CDate"), builtins::FindFunction(u"CDbl"),  builtins::FindFunction(u"CInt"),
      builtins::FindFunction(u"CLng"),  builtins::FindFunction(u"CSng"),  builtins::FindFunction(u"CStr"),
  };
  for (const auto* c : kConversions)
    if (c == &f) return true;
  return false;
}

void Interpreter::ExecCall(const CallStmt& s) {
  const Expr& target = *s.target;
  if (target.kind == ExprKind::Name) {
    const auto& n = static_cast<const Name&>(target);
    // A variable as a statement runs its object's default member; any other value is 13.
    if (!n.hasParens && n.args.empty() && n.binding.kind != BindingKind::ReturnValue) {
      if (Variant* var = VariableOf(n)) {
        if (!var->IsObject()) RaiseNamed(errors::TypeMismatch, n.name);
        static const ExprList kNoArgs;
        Variant object = *var;
        InvokeDefault(object, kNoArgs, kGet);
        return;
      }
    }
    if (n.binding.kind == BindingKind::Builtin) {
      if (s.viaCall && IsConversion(*n.binding.builtin)) Raise(errors::UnsupportedVariableType);
      builtinStatement_ = true;
    }
  }
  Eval(target);
}

void Interpreter::ExecAssign(const AssignStmt& s) {
  Variant value;
  if (s.isSet) {
    value = Eval(*s.value);
    if (!value.IsObject()) Raise(errors::ObjectRequired);
  } else if (s.target->kind == ExprKind::Member) {
    // A Property Let may be given an object that has no default value: it receives the object.
    value = Eval(*s.value);
    if (value.IsNothing()) Raise(errors::ObjectVariableNotSet);
    if (value.IsObject()) {
      try {
        value = value.Dereferenced();
      } catch (const Error& e) {
        if (e.Number() != errors::ObjectDoesNotSupportMember) throw;
      }
    }
  } else {
    value = EvalValue(*s.value);
  }
  AssignTo(*s.target, std::move(value), s.isSet);
}

void Interpreter::ExecReDim(const ReDimStmt& s) {
  for (const auto& item : s.items) {
    // A fixed array is refused before its new bounds are looked at.
    if (Variant& var = LoopVariable(*item.target); var.IsArray() && var.RawArray()->Fixed())
      Raise(errors::ArrayFixedOrLocked);
    std::vector<int32_t> upper;
    for (const auto& b : item.upperBounds) upper.push_back(EvalValue(*b).ToLong());
    Variant& var = LoopVariable(*item.target);
    if (var.IsArray()) {
      SafeArray& array = *var.RawArray();
      if (array.Fixed() || array.locks > 0) Raise(errors::ArrayFixedOrLocked);
      if (s.preserve && array.Dimensions() > 0) {
        array.Redim(BoundsOf(upper), true);
        continue;
      }
    }
    var = MakeArray(upper, false);
  }
}

void Interpreter::ExecErase(const EraseStmt& s) {
  for (const auto& target : s.targets) {
    Variant& var = LoopVariable(*target);
    if (!var.IsArray()) Raise(errors::TypeMismatch);
    SafeArray& array = *var.RawArray();
    if (array.locks > 0) Raise(errors::ArrayFixedOrLocked);
    if (array.Fixed()) {
      for (Variant& element : array.Data()) element = Variant();
    } else {
      var = Variant(std::make_shared<SafeArray>());
    }
  }
}

Interpreter::Flow Interpreter::ExecIf(const IfStmt& s) {
  for (const auto& branch : s.branches) {
    Variant scratch;
    bool holds;
    try {
      holds = Holds(Peek(*branch.condition, scratch));
    } catch (Error& e) {
      // Under On Error Resume Next an error in a block's header goes on inside the block.
      if (!Recover(e, s)) throw;
      holds = true;
    }
    if (holds) return ExecBlock(branch.body);
  }
  return ExecBlock(s.elseBody);
}

Interpreter::Flow Interpreter::ExecSelect(const SelectStmt& s) {
  Variant test = EvalValue(*s.test);
  for (const auto& c : s.cases) {
    if (c.values.empty()) return ExecBlock(c.body);
    for (const auto& value : c.values) {
      Variant scratch;
      Variant equal = ops::Compare(test, Peek(*value, scratch), ops::Comparison::Equal);
      if (equal.Type() == automation::VarType::Boolean && equal.RawBool()) return ExecBlock(c.body);
    }
  }
  return Flow::Normal;
}

// Runs a loop body; `stop` is set when the loop must end, and the flow to pass on is returned.
Interpreter::Flow Interpreter::LoopBody(const Block& body, Flow exitThis, bool& stop) {
  Tick();
  Flow flow = ExecBlock(body);
  stop = flow != Flow::Normal;
  return flow == exitThis ? Flow::Normal : flow;
}

Interpreter::Flow Interpreter::ExecFor(const ForStmt& s) {
  Variant start, end, step;
  bool down = false;
  try {
    start = EvalValue(*s.start);
    end = EvalValue(*s.end);
    step = s.step ? EvalValue(*s.step) : Variant(static_cast<int16_t>(1));
    down = step.ToDouble() < 0;
    if (!start.IsNumeric()) start = Variant(start.ToDouble());
    if (!end.IsNumeric()) end = Variant(end.ToDouble());
    LoopVariable(*s.counter) = start;
  } catch (Error& e) {
    if (!Recover(e, s)) throw;
    // The body runs once; its Next then finds no loop to go on with.
    bool stop = false;
    Flow flow = LoopBody(s.body, Flow::ExitFor, stop);
    if (stop) return flow;
    Raise(errors::ForLoopNotInitialized);
  }
  for (;;) {
    int order = ops::CompareValues(LoopVariable(*s.counter), end);
    if (down ? order < 0 : order > 0) return Flow::Normal;
    bool stop = false;
    Flow flow = LoopBody(s.body, Flow::ExitFor, stop);
    if (stop) return flow;
    Variant& counter = LoopVariable(*s.counter);
    counter = ops::Add(counter, step);
  }
}

Interpreter::Flow Interpreter::ExecForEach(const ForEachStmt& s) {
  ArgPack holder;
  Variant copy;
  std::shared_ptr<SafeArray> array;
  Ref<automation::Enumerator> items;
  try {
    Variant* collection = Reference(*s.collection, holder);
    if (!collection || !collection->IsArray()) {
      copy = Eval(*s.collection);
      collection = &copy;
    }
    if (collection->IsArray()) {
      array = collection->ArrayRef();
    } else {
      if (!collection->IsObject()) Raise(errors::NotACollection);
      if (collection->IsNothing()) Raise(errors::ObjectVariableNotSet);
      items = collection->ObjectRef()->NewEnum();
      if (!items) Raise(errors::NotACollection);
    }
  } catch (Error& e) {
    if (!Recover(e, s)) throw;
    bool stop = false;
    return LoopBody(s.body, Flow::ExitFor, stop);
  }
  if (array) {
    if (array->Dimensions() == 0) return Flow::Normal;  // Dim d(): nothing to go through yet
    ++array->locks;
    struct Unlock {
      SafeArray& a;
      ~Unlock() { --a.locks; }
    } unlock{*array};
    for (size_t i = 0; i < array->Size(); ++i) {
      LoopVariable(*s.element) = array->Data()[i];
      bool stop = false;
      Flow flow = LoopBody(s.body, Flow::ExitFor, stop);
      if (stop) return flow;
    }
    return Flow::Normal;
  }
  Variant item;
  while (items->Next(item)) {
    LoopVariable(*s.element) = std::move(item);
    item = Variant();
    bool stop = false;
    Flow flow = LoopBody(s.body, Flow::ExitFor, stop);
    if (stop) return flow;
  }
  return Flow::Normal;
}

Interpreter::Flow Interpreter::ExecDo(const DoStmt& s) {
  auto holds = [&] {  // the loop goes on
    Variant scratch;
    bool truth = Holds(Peek(*s.condition, scratch));
    return s.until ? !truth : truth;
  };
  for (;;) {
    if (s.condition && s.testFirst && !holds()) return Flow::Normal;
    bool stop = false;
    Flow flow = LoopBody(s.body, Flow::ExitDo, stop);
    if (stop) return flow;
    if (s.condition && !s.testFirst && !holds()) return Flow::Normal;
  }
}

Interpreter::Flow Interpreter::ExecWith(const WithStmt& s) {
  Variant object;
  try {
    object = Eval(*s.object);
    if (!object.IsObject()) Raise(errors::ObjectRequired);
  } catch (Error& e) {
    if (!Recover(e, s)) throw;
  }
  frame_->withObjects.push_back(std::move(object));
  struct Pop {
    std::vector<Variant>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{frame_->withObjects};
  return ExecBlock(s.body);
}

// ---------------------------------------------------------------------------------------------
// Expressions

Variant Interpreter::EvalValue(const Expr& e) {
  Variant v = Eval(e);
  if (v.IsObject()) {
    if (v.IsNothing()) Raise(errors::ObjectVariableNotSet);
    return v.Dereferenced();
  }
  return v;
}

// The value of `e` for reading only: a literal or a variable is used in place, anything else is
// evaluated into `scratch`. Saves copying Variants on every operand.
const Variant& Interpreter::Peek(const Expr& e, Variant& scratch) {
  if (e.kind == ExprKind::Literal) return static_cast<const Literal&>(e).value;
  if (e.kind == ExprKind::Name) {
    const auto& n = static_cast<const Name&>(e);
    if (!n.hasParens && n.args.empty()) {
      if (n.binding.kind == BindingKind::Constant) return n.binding.constant;
      if (const Variant* var = VariableOf(n); var && !var->IsObject()) return *var;
    }
  }
  scratch = EvalValue(e);
  return scratch;
}

static bool IsSimple(const Expr& e) {
  return e.kind == ExprKind::Literal ||
         (e.kind == ExprKind::Name && !static_cast<const Name&>(e).hasParens && static_cast<const Name&>(e).args.empty());
}

Variant Interpreter::Eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Literal: return static_cast<const Literal&>(e).value;
    case ExprKind::Name: return EvalName(static_cast<const Name&>(e));
    case ExprKind::Member: return EvalMember(static_cast<const Member&>(e));
    case ExprKind::Apply: return EvalApply(static_cast<const Apply&>(e));
    case ExprKind::Paren: return Eval(*static_cast<const Paren&>(e).inner);
    case ExprKind::Unary: {
      const auto& u = static_cast<const Unary&>(e);
      if (u.op == UnaryOp::Plus) return Eval(*u.operand);  // +o is o itself, object or not
      Variant scratch;
      const Variant& operand = Peek(*u.operand, scratch);
      switch (u.op) {
        case UnaryOp::Negate: return ops::Negate(operand);
        case UnaryOp::Not: return ops::Not(operand);
        case UnaryOp::Plus: return operand;
      }
      return operand;
    }
    case ExprKind::Binary: return EvalBinary(static_cast<const Binary&>(e));
    case ExprKind::New: return NewObject(static_cast<const New&>(e).className);
    case ExprKind::Me:
      if (!frame_->me) Raise(errors::ObjectRequired);
      return Variant(static_cast<Object*>(frame_->me));
  }
  return Variant();
}

// Literals (signed or not) and named constants compare by the literal rules.
static bool IsLiteralOperand(const Expr& e) {
  if (e.kind == ExprKind::Literal) return true;
  if (e.kind == ExprKind::Unary && static_cast<const Unary&>(e).op != UnaryOp::Not)
    return static_cast<const Unary&>(e).operand->kind == ExprKind::Literal;
  if (e.kind == ExprKind::Name) {
    const auto& n = static_cast<const Name&>(e);
    return n.binding.kind == BindingKind::Constant && !n.hasParens;
  }
  return false;
}

static Variant Compared(const Binary& b, const Variant& left, const Variant& right, ops::Comparison op) {
  return ops::Compare(left, right, op, IsLiteralOperand(*b.left), IsLiteralOperand(*b.right));
}

// & under a locale other than English: numbers and dates join in the locale's text form.
Variant Interpreter::ConcatLocal(const Variant& left, const Variant& right) {
  auto local = [&](const Variant& v) {
    using automation::VarType;
    const VarType t = v.Type();
    bool localForm = t == VarType::Single || t == VarType::Double || t == VarType::Currency || t == VarType::Date;
    return localForm ? Variant(LocalText(builtinContext_.locale, v)) : v;
  };
  return ops::Concat(local(left), local(right));
}

Variant Interpreter::EvalBinary(const Binary& b) {
  // Long operator chains nest as deep as the parser allows.
  limits::CheckStack();
  if (b.op == BinaryOp::Is) {
    Variant left = Eval(*b.left);
    Variant right = Eval(*b.right);
    if (!left.IsObject() || !right.IsObject()) Raise(errors::ObjectRequired);
    return Variant(left.RawObject() == right.RawObject());
  }
  // The left operand may be read in place only when evaluating the right one cannot change it.
  Variant leftScratch, rightScratch;
  const Variant& left = IsSimple(*b.right) ? Peek(*b.left, leftScratch) : (leftScratch = EvalValue(*b.left));
  const Variant& right = Peek(*b.right, rightScratch);
  using ops::Comparison;
  switch (b.op) {
    case BinaryOp::Power: return ops::Power(left, right);
    case BinaryOp::Multiply: return ops::Multiply(left, right);
    case BinaryOp::Divide: return ops::Divide(left, right);
    case BinaryOp::IntDivide: return ops::IntDivide(left, right);
    case BinaryOp::Modulo: return ops::Modulo(left, right);
    case BinaryOp::Add: return ops::Add(left, right);
    case BinaryOp::Subtract: return ops::Subtract(left, right);
    case BinaryOp::Concat:
      if (builtinContext_.locale.id != 1033) return ConcatLocal(left, right);
      return ops::Concat(left, right);
    case BinaryOp::Equal: return Compared(b, left, right, Comparison::Equal);
    case BinaryOp::NotEqual: return Compared(b, left, right, Comparison::NotEqual);
    case BinaryOp::Less: return Compared(b, left, right, Comparison::Less);
    case BinaryOp::Greater: return Compared(b, left, right, Comparison::Greater);
    case BinaryOp::LessEqual: return Compared(b, left, right, Comparison::LessEqual);
    case BinaryOp::GreaterEqual: return Compared(b, left, right, Comparison::GreaterEqual);
    case BinaryOp::And: return ops::And(left, right);
    case BinaryOp::Or: return ops::Or(left, right);
    case BinaryOp::Xor: return ops::Xor(left, right);
    case BinaryOp::Eqv: return ops::Eqv(left, right);
    case BinaryOp::Imp: return ops::Imp(left, right);
    case BinaryOp::Is: break;
  }
  return Variant();
}

int32_t Interpreter::DynamicGlobal(const Name& n) {
  const Binding& b = n.binding;
  if (b.cachedGeneration != globals_.Generation()) {
    b.cachedGlobal = globals_.Find(n.name);
    if (b.cachedGlobal < 0 && b.index == kCreateGlobal) b.cachedGlobal = globals_.Add(n.name, GlobalKind::Variable);
    b.cachedGeneration = globals_.Generation();
  }
  return b.cachedGlobal;
}

Variant Interpreter::EvalName(const Name& n) {
  const Binding& b = n.binding;
  switch (b.kind) {
    case BindingKind::Local:
    case BindingKind::ReturnValue: return Access(*frame_->slots[b.index], n.args, n.hasParens, n.name);
    case BindingKind::Global: {
      GlobalEntry& entry = globals_.At(b.index);
      if (entry.kind == GlobalKind::Procedure) return CallScript(*entry.procedure, n.args);
      return Access(entry.value, n.args, n.hasParens, n.name);
    }
    case BindingKind::Constant:
      if (n.hasParens) RaiseNamed(errors::TypeMismatch, n.name);
      return b.constant;
    case BindingKind::Builtin: return CallBuiltin(*b.builtin, n);
    case BindingKind::HostMember: return InvokeByName(globals_.MemberSource(b.index), n.name, n.args, kGet);
    case BindingKind::Intrinsic: return CallIntrinsic(n);
    case BindingKind::Field: return Access(frame_->me->Fields()[static_cast<size_t>(b.index)], n.args, n.hasParens, n.name);
    case BindingKind::SelfMember: {
      Ref<Object> keep(frame_->me);
      ArgPack pack;
      Prepare(pack, n.args);
      return InvokeMember(*frame_->me, frame_->me->Class().members[static_cast<size_t>(b.index)], kGet, pack.Args());
    }
    case BindingKind::Dynamic: {
      if (Variant* local = ExecutedLocal(n)) return Access(*local, n.args, n.hasParens, n.name);
      if (int32_t g = DynamicGlobal(n); g >= 0) {
        GlobalEntry& entry = globals_.At(g);
        if (entry.kind == GlobalKind::Procedure) return CallScript(*entry.procedure, n.args);
        return Access(entry.value, n.args, n.hasParens, n.name);
      }
      if (b.index < 0) RaiseNamed(500, n.name);
      return Access(*frame_->slots[b.index], n.args, n.hasParens, n.name);
    }
    case BindingKind::DynamicLocal:
      return Access(frame_->dynamicLocals->At(b.index), n.args, n.hasParens, n.name);
    case BindingKind::Unresolved: break;
  }
  RaiseNamed(500, n.name);
}

// The value of a variable, an element of the array it holds, or its object's default member.
Variant Interpreter::Access(Variant& value, const ExprList& args, bool hasParens, TextView name) {
  if (!hasParens && args.empty()) return value;
  if (value.IsArray()) return ArrayElement(value, args);
  if (value.IsObject()) return InvokeDefault(value, args, kGet);
  RaiseNamed(errors::TypeMismatch, name);
}

Variant& Interpreter::ArrayElement(Variant& array, const ExprList& indexes) {
  int32_t fixed[8];
  std::vector<int32_t> more;
  int32_t* at = fixed;
  if (indexes.size() > 8) {
    more.resize(indexes.size());
    at = more.data();
  }
  for (size_t i = 0; i < indexes.size(); ++i) {
    Variant scratch;
    at[i] = Peek(*indexes[i], scratch).ToLong();
  }
  return array.RawArray()->At(std::span<const int32_t>(at, indexes.size()));
}

// The name an error about `m`'s object shows: the variable's name where there is one.
static TextView ObjectName(const Member& m) {
  if (m.object && m.object->kind == ExprKind::Name) return static_cast<const Name&>(*m.object).name;
  return m.name;
}

Variant Interpreter::EvalMember(const Member& m) {
  Variant base = m.object ? Eval(*m.object) : WithObject();
  Object& object = RequireObject(base, ObjectName(m));
  // o.v() of a scalar field: empty parentheses are no call of a value.
  if (m.hasParens && m.args.empty())
    if (auto* instance = dynamic_cast<ScriptObject*>(&object)) {
      for (const ClassMember& member : instance->Class().members)
        if (member.field >= 0 && member.isPublic && automation::EqualsNoCase(member.name, m.name)) {
          const Variant& field = instance->Fields()[static_cast<size_t>(member.field)];
          if (!field.IsArray() && !field.IsObject()) Raise(errors::InvalidProcedureCall);
        }
    }
  return InvokeByName(object, m.name, m.args, kGet);
}

Variant Interpreter::EvalApply(const Apply& a) {
  Variant base = Eval(*a.target);
  return Access(base, a.args, true, u"");
}

automation::Object& Interpreter::RequireObject(const Variant& value, TextView name) {
  if (!value.IsObject() || value.IsNothing()) RaiseNamed(errors::ObjectRequired, name);
  return *value.RawObject();
}

const Variant& Interpreter::WithObject() {
  if (frame_->withObjects.empty()) Raise(kUnqualifiedReference);
  return frame_->withObjects.back();
}

Variant Interpreter::InvokeByName(Object& object, TextView name, const ExprList& args, uint32_t kind,
                                  const Variant* putValue) {
  Ref<Object> keep(&object);
  automation::DispId id = object.GetIdOfName(name);
  if (id == automation::kDispIdUnknown) RaiseNamed(errors::ObjectDoesNotSupportMember, name);
  ArgPack pack;
  Prepare(pack, args);
  if (putValue) pack.AddValue(*putValue);
  return object.Invoke(id, kind, pack.Args());
}

Variant Interpreter::InvokeDefault(const Variant& value, const ExprList& args, uint32_t kind, const Variant* putValue) {
  if (value.IsNothing()) Raise(errors::ObjectVariableNotSet);
  Ref<Object> keep = value.ObjectRef();
  ArgPack pack;
  Prepare(pack, args);
  if (putValue) pack.AddValue(*putValue);
  return keep->Invoke(automation::kDispIdValue, kind, pack.Args());
}

void Interpreter::Prepare(ArgPack& pack, const ExprList& args, const Procedure* byValueOf) {
  pack.Reserve(args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    bool byValue = byValueOf && i < byValueOf->params.size() && !byValueOf->params[i].byRef;
    Variant* ref = byValue ? nullptr : Reference(*args[i], pack);
    if (ref) pack.pointers.push_back(ref);
    else pack.AddValue(Eval(*args[i]));
  }
}

Variant Interpreter::CallBuiltin(const builtins::FunctionDef& f, const Name& n) {
  // Randomize is a statement: it has no value to give.
  static const builtins::FunctionDef* const kRandomize = builtins::FindFunction(u"Randomize");
  if (!std::exchange(builtinStatement_, false) && &f == kRandomize) Raise(errors::TypeMismatch);
  auto count = static_cast<int>(n.args.size());
  if (count < f.minArgs || (f.maxArgs != automation::kParamArray && count > f.maxArgs))
    RaiseNamed(errors::WrongNumberOfArguments, n.name);
  // Built-ins never write their arguments, so variables are passed as they are, uncopied.
  ArgPack pack;
  pack.Reserve(n.args.size());
  for (const auto& arg : n.args) {
    Variant* var = nullptr;
    if (arg->kind == ExprKind::Name) {
      const auto& name = static_cast<const Name&>(*arg);
      if (!name.hasParens) var = VariableOf(name);
    }
    if (var) pack.pointers.push_back(var);
    else pack.AddValue(Eval(*arg));
  }
  return f.function(builtinContext_, pack.Args());
}

Variant Interpreter::CallScript(const Procedure& p, const ExprList& args) {
  if (args.size() != p.params.size()) RaiseNamed(errors::WrongNumberOfArguments, p.name);
  ArgPack pack;
  Prepare(pack, args, &p);
  return CallProcedure(p, pack.Args());
}

Variant Interpreter::CallProcedure(const Procedure& p, Arguments args, ScriptObject* me) {
  if (args.size() != p.params.size()) RaiseNamed(errors::WrongNumberOfArguments, p.name);
  CallGuard guard(*this);
  auto count = static_cast<size_t>(p.slotCount);
  std::vector<Variant> storage(count);
  std::vector<Variant*> slots(count);
  for (size_t i = 0; i < count; ++i) slots[i] = &storage[i];
  for (size_t i = 0; i < p.params.size(); ++i) {
    if (p.params[i].byRef) slots[i] = args[i];
    else storage[i] = *args[i];
  }
  InitArrays(p.arrays, slots.data());
  Ref<Object> keep(me);
  Frame frame;
  frame.procedure = &p;
  frame.me = me;
  frame.slots = slots.data();
  frame.source = p.source;
  FrameScope scope(*this, frame);
  ExecBlock(p.body);
  return p.isFunction ? std::move(storage[static_cast<size_t>(p.resultSlot)]) : Variant();
}

Variant Interpreter::CallGlobalProcedure(TextView name, Arguments args) {
  int32_t index = globals_.Find(name);
  if (index < 0 || globals_.At(index).kind != GlobalKind::Procedure) Raise(errors::InvalidProcedureCall);
  EntryScope entry(*this);
  return CallProcedure(*globals_.At(index).procedure, args);
}

// ---------------------------------------------------------------------------------------------
// References and assignment

Variant* Interpreter::VariableOf(const Name& n) {
  const Binding& b = n.binding;
  switch (b.kind) {
    case BindingKind::Local:
    case BindingKind::ReturnValue: return frame_->slots[b.index];
    case BindingKind::Field: return &frame_->me->Fields()[static_cast<size_t>(b.index)];
    case BindingKind::Global: {
      GlobalEntry& entry = globals_.At(b.index);
      return entry.kind == GlobalKind::Variable ? &entry.value : nullptr;
    }
    case BindingKind::Dynamic: {
      if (Variant* local = ExecutedLocal(n)) return local;
      if (int32_t g = DynamicGlobal(n); g >= 0) {
        GlobalEntry& entry = globals_.At(g);
        return entry.kind == GlobalKind::Variable ? &entry.value : nullptr;
      }
      if (b.index < 0) RaiseNamed(500, n.name);
      return frame_->slots[b.index];
    }
    case BindingKind::DynamicLocal: return &frame_->dynamicLocals->At(b.index);
    default: return nullptr;
  }
}

// A name the procedure's own text left undeclared, since declared by text it executed.
Variant* Interpreter::ExecutedLocal(const Name& n) {
  if (!frame_->dynamicLocals || !frame_->procedure) return nullptr;
  int32_t index = frame_->dynamicLocals->Find(n.name);
  return index >= 0 ? &frame_->dynamicLocals->At(index) : nullptr;
}

// The array element an indexed name or a chain of indexes names: x(0)(1).
Variant* Interpreter::ElementReference(const Expr& e) {
  if (e.kind == ExprKind::Name) {
    const auto& n = static_cast<const Name&>(e);
    Variant* var = VariableOf(n);
    if (!var || !n.hasParens) return var;
    return var->IsArray() ? &ArrayElement(*var, n.args) : nullptr;
  }
  if (e.kind == ExprKind::Apply) {
    const auto& a = static_cast<const Apply&>(e);
    Variant* inner = ElementReference(*a.target);
    return inner && inner->IsArray() ? &ArrayElement(*inner, a.args) : nullptr;
  }
  return nullptr;
}

Variant* Interpreter::Reference(const Expr& e, ArgPack& pack) {
  if (e.kind != ExprKind::Name) return nullptr;
  const auto& n = static_cast<const Name&>(e);
  Variant* var = VariableOf(n);
  if (!var) return nullptr;
  if (!n.hasParens) return var;
  if (!var->IsArray()) return nullptr;
  std::shared_ptr<SafeArray> array = var->ArrayRef();
  Variant* element = &ArrayElement(*var, n.args);
  ++array->locks;
  pack.locked.push_back(std::move(array));
  return element;
}

Variant& Interpreter::LoopVariable(const Name& n) {
  Variant* var = VariableOf(n);
  if (!var) RaiseNamed(501, n.name);
  return *var;
}

void Interpreter::AssignTo(const Expr& target, Variant value, bool isSet) {
  const uint32_t kind = isSet ? kPutRef : kPut;
  switch (target.kind) {
    case ExprKind::Name: return AssignName(static_cast<const Name&>(target), std::move(value), isSet);
    case ExprKind::Member: {
      const auto& m = static_cast<const Member&>(target);
      Variant base = m.object ? Eval(*m.object) : WithObject();
      InvokeByName(RequireObject(base, ObjectName(m)), m.name, m.args, kind, &value);
      return;
    }
    case ExprKind::Apply: {
      const auto& a = static_cast<const Apply&>(target);
      if (Variant* inner = ElementReference(*a.target); inner && inner->IsArray()) {
        ArrayElement(*inner, a.args) = std::move(value);
        return;
      }
      Variant base = Eval(*a.target);
      if (!base.IsObject()) Raise(errors::TypeMismatch);
      InvokeDefault(base, a.args, kind, &value);
      return;
    }
    default: Raise(501);
  }
}

void Interpreter::AssignName(const Name& n, Variant value, bool isSet) {
  if (n.binding.kind == BindingKind::SelfMember) {
    Ref<Object> keep(frame_->me);
    ArgPack pack;
    Prepare(pack, n.args);
    pack.AddValue(std::move(value));
    InvokeMember(*frame_->me, frame_->me->Class().members[static_cast<size_t>(n.binding.index)], isSet ? kPutRef : kPut,
                 pack.Args());
    return;
  }
  if (n.binding.kind == BindingKind::HostMember) {
    InvokeByName(globals_.MemberSource(n.binding.index), n.name, n.args, isSet ? kPutRef : kPut, &value);
    return;
  }
  Variant* var = VariableOf(n);
  if (!var) RaiseNamed(501, n.name);
  if (!n.hasParens) {
    *var = std::move(value);
  } else if (var->IsArray()) {
    ArrayElement(*var, n.args) = std::move(value);
  } else if (var->IsObject()) {
    Variant object = *var;
    InvokeDefault(object, n.args, isSet ? kPutRef : kPut, &value);
  } else {
    RaiseNamed(errors::TypeMismatch, n.name);
  }
}

// ---------------------------------------------------------------------------------------------
// Interpreter services

Variant Interpreter::CallIntrinsic(const Name& n) {
  auto arg = [&](size_t i) { return EvalValue(*n.args[i]); };
  auto need = [&](size_t min, size_t max) {
    if (n.args.size() < min || n.args.size() > max) RaiseNamed(errors::WrongNumberOfArguments, n.name);
  };
  switch (n.binding.intrinsic) {
    case Intrinsic::Err:
      need(0, 0);
      return Variant(Ref<Object>(err_));
    case Intrinsic::Eval: {
      need(1, 1);
      Variant text = arg(0);
      if (text.IsNull() || text.IsEmpty()) return text;
      return EvalText(text.ToText());
    }
    case Intrinsic::Execute: need(1, 1); ExecuteText(ExecutedText(arg(0)), false); return Variant();
    case Intrinsic::ExecuteGlobal: need(1, 1); ExecuteText(ExecutedText(arg(0)), true); return Variant();
    case Intrinsic::GetRef: {
      need(1, 1);
      Variant name = arg(0);
      if (!name.IsString()) Raise(errors::TypeMismatch);
      return MakeProcedureRef(name.RawText());
    }
    case Intrinsic::CreateObject: {
      need(1, 2);
      Text progId = arg(0).ToText();
      Ref<Object> created = CreateObjectByProgId(progId);
      if (!created) RaiseNamed(errors::CantCreateObject, progId);
      if (auto* collectible = dynamic_cast<Collectible*>(created.get())) collectibles_.Add(*collectible);
      else if (auto* control = dynamic_cast<ScriptControl*>(created.get())) collectibles_.Add(control->CycleNode());
      return Variant(std::move(created));
    }
    case Intrinsic::GetObject: need(0, 2); Raise(errors::CantCreateObject);
  }
  return Variant();
}

// Eval and Execute inside a procedure see its locals and make new names locals of the running call.
DynamicLocals* Interpreter::CallLocals() {
  if (!frame_->procedure) return nullptr;
  if (!frame_->dynamicLocals) frame_->dynamicLocals = std::make_shared<DynamicLocals>();
  return frame_->dynamicLocals.get();
}

Variant Interpreter::EvalText(TextView text) {
  limits::DepthScope level;
  std::unique_ptr<Unit> unit = ParseRunTimeText(ParseExpressionUnit, text);
  Resolve(*unit, globals_, const_cast<Procedure*>(frame_->procedure), CallLocals());
  return Eval(*unit->expression);
}

void Interpreter::ExecuteText(TextView text, bool global) {
  limits::DepthScope level;
  std::shared_ptr<Unit> unit = ParseRunTimeText(ParseProgram, text);
  const Procedure* enclosing = global ? nullptr : frame_->procedure;
  DynamicLocals* locals = global ? nullptr : CallLocals();
  Resolve(*unit, globals_, const_cast<Procedure*>(enclosing), locals);
  RegisterClasses(unit);
  InitGlobalArrays(*unit);
  Frame frame;
  frame.procedure = enclosing;
  frame.me = global ? nullptr : frame_->me;
  frame.slots = global ? nullptr : frame_->slots;
  if (locals) {
    frame.dynamicLocals = frame_->dynamicLocals;
    for (const auto& a : unit->dynamicArrays) locals->At(a.slot) = MakeArray(a.upperBounds, !a.upperBounds.empty());
  }
  frame.source = unit->source.get();
  Keep(unit);
  FrameScope scope(*this, frame);
  ExecBlock(unit->body);
}

Variant Interpreter::MakeProcedureRef(TextView name) {
  int32_t index = globals_.Find(name);
  if (index < 0 || globals_.At(index).kind != GlobalKind::Procedure) Raise(errors::InvalidProcedureCall);
  return Variant(Ref<Object>(automation::MakeRef<ProcedureRef>(self_, Text(globals_.At(index).name))));
}

// ---------------------------------------------------------------------------------------------
// Script classes

Variant Interpreter::NewObject(TextView className) {
  int32_t index = globals_.Find(className);
  if (index >= 0 && globals_.At(index).kind == GlobalKind::Class) {
    GlobalEntry& entry = globals_.At(index);
    const ClassDecl& cls = *entry.classDecl;
    auto object = automation::MakeRef<ScriptObject>(self_, entry.unit, cls);
    collectibles_.Add(*object);
    for (size_t i = 0; i < cls.fields.size(); ++i)
      if (cls.fields[i].isArray) object->Fields()[i] = MakeArray(cls.fields[i].upperBounds, !cls.fields[i].upperBounds.empty());
    if (cls.initialize) CallProcedure(*cls.initialize, {}, object.get());
    return Variant(Ref<Object>(std::move(object)));
  }
  Ref<Object> created = CreateBuiltinClass(className);
  if (!created) RaiseNamed(506, className);
  return Variant(std::move(created));
}

Variant& Interpreter::FieldElement(Variant& field, Arguments indexes) {
  std::vector<int32_t> at;
  for (Variant* index : indexes) at.push_back(index->ToLong());
  return field.RawArray()->At(at);
}

Variant Interpreter::InvokeMember(ScriptObject& self, const ClassMember& member, uint32_t kind, Arguments args) {
  EntryScope entry(*this);
  const bool put = automation::IsPut(kind);
  if (member.field >= 0) {
    Variant& field = self.Fields()[static_cast<size_t>(member.field)];
    if (put) {
      Variant value = automation::PutValue(args);
      if (!(kind & kPutRef) && value.IsObject()) value = value.Dereferenced();
      Arguments indexes = args.first(args.size() - 1);
      if (indexes.empty()) field = std::move(value);
      else if (field.IsArray()) FieldElement(field, indexes) = std::move(value);
      else Raise(errors::TypeMismatch);
      return Variant();
    }
    if (args.empty()) return field;
    if (field.IsArray()) return FieldElement(field, args);
    if (field.IsObject()) return field.ObjectRef() ? field.RawObject()->Invoke(automation::kDispIdValue, kind, args)
                                                   : (Raise(errors::ObjectVariableNotSet), Variant());
    // A scalar field has no elements to index.
    Raise(errors::ObjectDoesNotSupportMember);
  }
  const Procedure* p = nullptr;
  if (put) p = (kind & kPutRef) ? member.set : member.let;
  else p = member.get ? member.get : member.method;
  if (!p) Raise(errors::ObjectDoesNotSupportMember);
  return CallProcedure(*p, args, &self);
}

void Interpreter::Terminate(ScriptObject& self) noexcept {
  if (tearingDown_ || CycleRegistry::Breaking()) return;
  // What the handler releases goes at once, as its statements say, not after this instance.
  automation::ImmediateReleases immediate;
  try {
    EntryScope entry(*this);
    CallProcedure(*self.Class().terminate, {}, &self);
  } catch (...) {
  }
}

}  // namespace vbscript
