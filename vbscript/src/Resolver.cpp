#include "Resolver.h"

#include <unordered_map>
#include <unordered_set>

#include "automation/TextCase.h"

namespace vbscript {
namespace {

using namespace ast;
using automation::Text;
using automation::EqualsNoCase;
using automation::ToLower;

struct IntrinsicName {
  const char16_t* name;
  Intrinsic value;
};
constexpr IntrinsicName kIntrinsics[] = {
    {u"err", Intrinsic::Err},           {u"eval", Intrinsic::Eval},
    {u"execute", Intrinsic::Execute},   {u"executeglobal", Intrinsic::ExecuteGlobal},
    {u"getref", Intrinsic::GetRef},     {u"createobject", Intrinsic::CreateObject},
    {u"getobject", Intrinsic::GetObject},
};

[[noreturn]] void Redefined(const Unit& unit, int32_t line, int32_t column) {
  RaiseCompileError(automation::errors::NameRedefined, *unit.source, line, column);
}

// Names of one procedure: slots and constants.
struct LocalScope {
  Procedure* proc = nullptr;
  const ClassDecl* cls = nullptr;
  std::unordered_map<Text, int32_t> slots;
  std::unordered_map<Text, const Variant*> consts;
  std::unordered_map<Text, int32_t> implicits;  // undeclared names: their local slot
  DynamicLocals* dynamicLocals = nullptr;       // top level of text executed in a procedure
};

class Resolver {
 public:
  Resolver(Unit& unit, Globals& globals, Procedure* enclosing, DynamicLocals* locals)
      : unit_(unit), globals_(globals), enclosing_(enclosing), locals_(locals) {}

  void Run() {
    Validate();
    DeclareGlobals();
    for (auto& proc : unit_.procedures) ResolveProcedure(*proc, nullptr);
    for (auto& cls : unit_.classes)
      for (auto& proc : cls->procedures) ResolveProcedure(*proc, cls.get());
    LocalScope top;
    if (enclosing_) {
      top.proc = enclosing_;
      top.cls = enclosing_->owner;
      for (size_t i = 0; i < enclosing_->slotNames.size(); ++i)
        if (!enclosing_->slotNames[i].empty()) top.slots[enclosing_->slotNames[i]] = static_cast<int32_t>(i);
      top.dynamicLocals = locals_;
    }
    scope_ = &top;
    atTopLevel_ = true;
    ResolveBlock(unit_.body);
    if (unit_.expression) ResolveExpr(*unit_.expression);
    scope_ = nullptr;
  }

 private:
  // ---- Declarations ----

  void Validate() {
    std::unordered_set<Text> seen;
    std::unordered_set<Text> procedures;
    // A procedure may replace a procedure; every other clash of global names is 1041.
    auto check = [&](const Text& name, int32_t line, int32_t column, bool isProcedure) {
      Text key = ToLower(name);
      bool duplicate = !seen.insert(key).second;
      if (duplicate && !(isProcedure && procedures.count(key))) Redefined(unit_, line, column);
      // Text executed at run time may declare a global name again.
      if ((LocalDeclarations() || unit_.source->IsRunTimeText()) && !isProcedure) return;
      if (int32_t existing = globals_.Find(name); existing >= 0)
        if (!(isProcedure && globals_.At(existing).kind == GlobalKind::Procedure)) Redefined(unit_, line, column);
      if (isProcedure) procedures.insert(key);
    };
    for (const auto& d : unit_.dims) check(d.name, d.line, d.column, false);
    for (const auto& c : unit_.consts) check(c.name, c.line, c.column, false);
    for (const auto& p : unit_.procedures) {
      check(p->name, p->line, p->column, true);
      ValidateLocals(*p);
    }
    for (const auto& c : unit_.classes) {
      Text key = ToLower(c->name);
      if (!seen.insert(key).second) Redefined(unit_, c->line, c->column);
      if (int32_t existing = globals_.Find(c->name); existing >= 0 && globals_.At(existing).kind != GlobalKind::Class)
        Redefined(unit_, c->line, c->column);
      ValidateClass(*c);
    }
  }

  // Fields and procedures share one namespace per class, except that Property Get, Let and Set
  // of one name belong together.
  void ValidateClass(const ClassDecl& c) {
    std::unordered_map<Text, const Procedure*> seen;
    std::unordered_set<Text> fields;
    for (const auto& f : c.fields)
      if (!fields.insert(ToLower(f.name)).second) Redefined(unit_, f.line, f.column);
    int defaults = 0;
    for (const auto& p : c.procedures) {
      Text key = ToLower(p->name);
      if (fields.count(key)) Redefined(unit_, p->line, p->column);
      for (const auto& q : c.procedures) {
        if (q.get() == p.get()) break;
        if (automation::EqualsNoCase(q->name, p->name) &&
            (q->property == PropertyKind::None || p->property == PropertyKind::None || q->property == p->property))
          Redefined(unit_, p->line, p->column);
      }
      if (p->isDefault && ++defaults > 1) RaiseCompileError(1052, *unit_.source, p->line, p->column);
      if ((EqualsNoCase(p->name, u"Class_Initialize") || EqualsNoCase(p->name, u"Class_Terminate")) &&
          !p->params.empty())
        RaiseCompileError(1053, *unit_.source, p->line, p->column);
      ValidateLocals(*p);
    }
  }

  void ValidateLocals(const Procedure& p) {
    std::unordered_set<Text> seen;
    for (const auto& param : p.params)
      if (!seen.insert(ToLower(param.name)).second) Redefined(unit_, p.line, p.column);
    for (const auto& d : p.dims)
      if (!seen.insert(ToLower(d.name)).second) Redefined(unit_, d.line, d.column);
    for (const auto& c : p.consts)
      if (!seen.insert(ToLower(c.name)).second) Redefined(unit_, c.line, c.column);
  }

  // Text executed in a procedure declares variables of the running call.
  bool LocalDeclarations() const { return enclosing_ && locals_; }

  void DeclareLocals() {
    for (const auto& d : unit_.dims) {
      int32_t index = locals_->Find(d.name);
      if (index < 0) index = locals_->Add(d.name);
      if (!d.upperBounds.empty()) unit_.dynamicArrays.push_back({index, d.upperBounds});
      else if (d.isArray) unit_.dynamicArrays.push_back({index, {}});
    }
    for (const auto& c : unit_.consts) {
      int32_t index = locals_->Find(c.name);
      if (index < 0) index = locals_->Add(c.name);
      locals_->At(index) = c.value;
    }
  }

  void DeclareVariables() {
    for (const auto& d : unit_.dims) {
      // Declared again at run time, a variable stays the one it is (an array cannot be declared
      // over an array); any other name gets a new variable that later code sees.
      int32_t index = unit_.source->IsRunTimeText() ? globals_.Find(d.name) : -1;
      if (index >= 0 && globals_.At(index).kind == GlobalKind::Variable) {
        if (d.isArray && globals_.At(index).value.IsArray()) automation::Raise(automation::errors::TypeMismatch);
      } else {
        index = globals_.Add(d.name, GlobalKind::Variable);
      }
      if (!d.upperBounds.empty()) unit_.globalArrays.push_back({index, d.upperBounds});
      else if (d.isArray) unit_.globalArrays.push_back({index, {}});
    }
    for (const auto& c : unit_.consts) {
      int32_t index = globals_.Add(c.name, GlobalKind::Constant);
      globals_.At(index).value = c.value;
    }
  }

  void DeclareGlobals() {
    if (LocalDeclarations()) DeclareLocals();
    else DeclareVariables();
    for (auto& c : unit_.classes) {
      BuildMembers(*c);
      int32_t index = globals_.Find(c->name);
      if (index < 0) index = globals_.Add(c->name, GlobalKind::Class);
      globals_.At(index).classDecl = c.get();
    }
    for (auto& p : unit_.procedures) {
      p->source = unit_.source.get();
      int32_t index = globals_.Find(p->name);
      if (index < 0) index = globals_.Add(p->name, GlobalKind::Procedure);
      globals_.At(index).kind = GlobalKind::Procedure;
      globals_.At(index).procedure = p.get();
    }
  }

  void BuildMembers(ClassDecl& c) {
    c.source = unit_.source.get();
    for (size_t i = 0; i < c.fields.size(); ++i) {
      ClassMember m;
      m.name = c.fields[i].name;
      m.isPublic = c.fieldIsPublic[i];
      m.field = static_cast<int32_t>(i);
      c.members.push_back(std::move(m));
    }
    for (auto& p : c.procedures) {
      p->owner = &c;
      p->source = unit_.source.get();
      ClassMember* m = nullptr;
      for (auto& existing : c.members)
        if (existing.field < 0 && EqualsNoCase(existing.name, p->name)) m = &existing;
      if (!m) {
        m = &c.members.emplace_back();
        m->name = p->name;
        m->isPublic = p->isPublic;
      }
      m->isPublic = m->isPublic || p->isPublic;
      switch (p->property) {
        case PropertyKind::None: m->method = p.get(); break;
        case PropertyKind::Get: m->get = p.get(); break;
        case PropertyKind::Let: m->let = p.get(); break;
        case PropertyKind::Set: m->set = p.get(); break;
      }
      if (p->isDefault) c.defaultMember = static_cast<int32_t>(m - c.members.data());
      if (p->property == PropertyKind::None && EqualsNoCase(p->name, u"Class_Initialize")) c.initialize = p.get();
      if (p->property == PropertyKind::None && EqualsNoCase(p->name, u"Class_Terminate")) c.terminate = p.get();
    }
  }

  int32_t AddSlot(LocalScope& scope, const Text& name) {
    Procedure& p = *scope.proc;
    int32_t slot = p.slotCount++;
    p.slotNames.push_back(ToLower(name));
    return slot;
  }
  int32_t AddNamedSlot(LocalScope& scope, const Text& name) {
    int32_t slot = AddSlot(scope, name);
    scope.slots[ToLower(name)] = slot;
    return slot;
  }

  void ResolveProcedure(Procedure& p, const ClassDecl* cls) {
    LocalScope scope;
    scope.proc = &p;
    scope.cls = cls;
    for (const auto& param : p.params) AddNamedSlot(scope, param.name);
    if (p.isFunction) {
      p.resultSlot = p.slotCount++;
      p.slotNames.emplace_back();
    }
    for (const auto& d : p.dims) {
      int32_t slot = AddNamedSlot(scope, d.name);
      if (!d.upperBounds.empty()) p.arrays.push_back({slot, d.upperBounds});
      else if (d.isArray) p.arrays.push_back({slot, {}});
    }
    for (const auto& c : p.consts) scope.consts[ToLower(c.name)] = &c.value;
    scope_ = &scope;
    atTopLevel_ = false;
    ResolveBlock(p.body);
    scope_ = nullptr;
  }

  // ---- Names ----

  Binding Lookup(const Text& name, bool hasArgs) {
    Binding b;
    Text key = ToLower(name);
    if (scope_->proc) {
      if (auto it = scope_->implicits.find(key); it != scope_->implicits.end()) {
        b.kind = BindingKind::Dynamic;
        b.index = it->second;
        return b;
      }
      if (auto it = scope_->consts.find(key); it != scope_->consts.end()) {
        b.kind = BindingKind::Constant;
        b.constant = *it->second;
        return b;
      }
      // What executed text declared wins over the slot the procedure gave the name it left undeclared.
      if (scope_->dynamicLocals) {
        if (int32_t index = scope_->dynamicLocals->Find(name); index >= 0) {
          b.kind = BindingKind::DynamicLocal;
          b.index = index;
          return b;
        }
      }
      if (auto it = scope_->slots.find(key); it != scope_->slots.end()) {
        b.kind = BindingKind::Local;
        b.index = it->second;
        return b;
      }
      const Procedure& p = *scope_->proc;
      if (p.isFunction && !hasArgs && automation::EqualsNoCase(name, p.name)) {
        b.kind = BindingKind::ReturnValue;
        b.index = p.resultSlot;
        return b;
      }
    }
    if (const ClassDecl* cls = scope_->cls) {
      for (size_t i = 0; i < cls->members.size(); ++i) {
        const ClassMember& m = cls->members[i];
        if (!automation::EqualsNoCase(name, m.name)) continue;
        b.kind = m.field >= 0 ? BindingKind::Field : BindingKind::SelfMember;
        b.index = m.field >= 0 ? m.field : static_cast<int32_t>(i);
        return b;
      }
    }
    if (int32_t g = globals_.Find(name); g >= 0) {
      const GlobalEntry& entry = globals_.At(g);
      if (entry.kind == GlobalKind::Constant) {
        b.kind = BindingKind::Constant;
        b.constant = entry.value;
      } else {
        b.kind = BindingKind::Global;
        b.index = g;
      }
      return b;
    }
    if (int32_t m = globals_.FindMemberSource(name); m >= 0) {
      b.kind = BindingKind::HostMember;
      b.index = m;
      return b;
    }
    if (FindIntrinsic(name, b.intrinsic)) {
      b.kind = BindingKind::Intrinsic;
      return b;
    }
    if (const auto* c = builtins::FindConstant(name)) {
      b.kind = BindingKind::Constant;
      b.constant = c->value;
      return b;
    }
    if (const auto* f = builtins::FindFunction(name)) {
      b.kind = BindingKind::Builtin;
      b.builtin = f;
      return b;
    }
    return Undeclared(name, false);
  }

  // A name nothing declares. Without Option Explicit it is a variable: local in a procedure, and at
  // top level a global made when the statement first runs (so a procedure that ran earlier had its
  // own local of that name). With Option Explicit it must exist by the time it runs.
  Binding Undeclared(const Text& name, bool declare) {
    Binding b;
    b.kind = BindingKind::Dynamic;
    bool implicit = declare || !unit_.optionExplicit;
    if (implicit && atTopLevel_ && scope_->dynamicLocals) {
      b.kind = BindingKind::DynamicLocal;
      b.index = scope_->dynamicLocals->Add(name);
      return b;
    }
    if (!implicit) b.index = kUndefinedName;
    else if (atTopLevel_) b.index = kCreateGlobal;
    else b.index = scope_->implicits[ToLower(name)] = AddSlot(*scope_, name);
    return b;
  }

  void ResolveName(Name& n) {
    n.binding = Lookup(n.name, n.hasParens);
    ResolveList(n.args);
  }

  // ---- Walk ----

  void ResolveList(ExprList& list) {
    for (auto& e : list) ResolveExpr(*e);
  }

  void ResolveExpr(Expr& e) {
    switch (e.kind) {
      case ExprKind::Name: return ResolveName(static_cast<Name&>(e));
      case ExprKind::Member: {
        auto& m = static_cast<Member&>(e);
        if (m.object) ResolveExpr(*m.object);
        return ResolveList(m.args);
      }
      case ExprKind::Apply: {
        auto& a = static_cast<Apply&>(e);
        ResolveExpr(*a.target);
        return ResolveList(a.args);
      }
      case ExprKind::Paren: return ResolveExpr(*static_cast<Paren&>(e).inner);
      case ExprKind::Unary: return ResolveExpr(*static_cast<Unary&>(e).operand);
      case ExprKind::Binary: {
        auto& b = static_cast<Binary&>(e);
        ResolveExpr(*b.left);
        return ResolveExpr(*b.right);
      }
      default: return;
    }
  }

  void ResolveBlock(Block& block) {
    for (auto& s : block) ResolveStmt(*s);
  }

  void ResolveStmt(Stmt& s) {
    switch (s.kind) {
      case StmtKind::Call: return ResolveExpr(*static_cast<CallStmt&>(s).target);
      case StmtKind::Assign: {
        auto& a = static_cast<AssignStmt&>(s);
        ResolveExpr(*a.target);
        return ResolveExpr(*a.value);
      }
      case StmtKind::ReDim:
        for (auto& item : static_cast<ReDimStmt&>(s).items) {
          Name& n = *item.target;
          n.binding = Lookup(n.name, false);
          if (n.binding.kind == BindingKind::Dynamic && n.binding.index < 0) n.binding = Undeclared(n.name, true);
          ResolveList(item.upperBounds);
        }
        return;
      case StmtKind::Erase:
        for (auto& n : static_cast<EraseStmt&>(s).targets) ResolveName(*n);
        return;
      case StmtKind::If: {
        auto& i = static_cast<IfStmt&>(s);
        for (auto& b : i.branches) {
          ResolveExpr(*b.condition);
          ResolveBlock(b.body);
        }
        return ResolveBlock(i.elseBody);
      }
      case StmtKind::Select: {
        auto& sel = static_cast<SelectStmt&>(s);
        ResolveExpr(*sel.test);
        for (auto& c : sel.cases) {
          ResolveList(c.values);
          ResolveBlock(c.body);
        }
        return;
      }
      case StmtKind::For: {
        auto& f = static_cast<ForStmt&>(s);
        ResolveName(*f.counter);
        ResolveExpr(*f.start);
        ResolveExpr(*f.end);
        if (f.step) ResolveExpr(*f.step);
        return ResolveBlock(f.body);
      }
      case StmtKind::ForEach: {
        auto& f = static_cast<ForEachStmt&>(s);
        ResolveName(*f.element);
        ResolveExpr(*f.collection);
        return ResolveBlock(f.body);
      }
      case StmtKind::Do: {
        auto& d = static_cast<DoStmt&>(s);
        if (d.condition) ResolveExpr(*d.condition);
        return ResolveBlock(d.body);
      }
      case StmtKind::With: {
        auto& w = static_cast<WithStmt&>(s);
        ResolveExpr(*w.object);
        return ResolveBlock(w.body);
      }
      default: return;
    }
  }

  Unit& unit_;
  Globals& globals_;
  Procedure* enclosing_;
  DynamicLocals* locals_;
  LocalScope* scope_ = nullptr;
  bool atTopLevel_ = true;
};

}  // namespace

bool FindIntrinsic(TextView name, Intrinsic& out) {
  for (const auto& i : kIntrinsics) {
    if (automation::EqualsNoCase(name, i.name)) {
      out = i.value;
      return true;
    }
  }
  return false;
}

void Resolve(Unit& unit, Globals& globals, Procedure* enclosing, DynamicLocals* locals) {
  Resolver(unit, globals, enclosing, locals).Run();
}

}  // namespace vbscript
