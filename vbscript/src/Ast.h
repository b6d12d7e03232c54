#pragma once
// The syntax tree of a compiled unit. The parser builds it with names; the resolver then binds every
// name to where its value lives (a frame slot, a global entry, a built-in ...), so that running the
// tree looks nothing up by name except members of host objects.
#include <cstdint>
#include <memory>
#include <vector>

#include "Builtins.h"
#include "SourceText.h"
#include "automation/Variant.h"

namespace vbscript::ast {

using automation::Variant;

enum class ExprKind : uint8_t { Literal, Name, Member, Apply, Paren, Unary, Binary, New, Me };

struct Expr {
  explicit Expr(ExprKind k) : kind(k) {}
  virtual ~Expr() = default;
  ExprKind kind;
  int32_t line = 0;
  int32_t column = 0;
};
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

struct Literal : Expr {
  explicit Literal(Variant v) : Expr(ExprKind::Literal), value(std::move(v)) {}
  Variant value;  // Variant::Missing() for a left-out argument
};

// Interpreter services that scripts reach by name.
enum class Intrinsic : uint8_t { Err, Eval, Execute, ExecuteGlobal, GetRef, CreateObject, GetObject };

enum class BindingKind : uint8_t {
  Unresolved,
  Local,        // slot of the current frame
  Global,       // entry of the engine's global table
  ReturnValue,  // the function's own name inside it: its result slot
  Constant,     // value known when compiling
  Builtin,      // function of the built-in library
  HostMember,   // member of an object added with addMembers
  Intrinsic,
  Field,        // field `index` of the instance a class procedure runs for
  SelfMember,   // member `index` of that instance's class, called without "Me."
  Dynamic,      // unknown when compiling: a global if one exists when it runs, else `index`:
                // a local slot, kCreateGlobal or kUndefinedName (Option Explicit)
  DynamicLocal, // variable `index` that Execute made in the running call of a procedure
};

inline constexpr int32_t kUndefinedName = -1;
inline constexpr int32_t kCreateGlobal = -2;

struct Binding {
  BindingKind kind = BindingKind::Unresolved;
  int32_t index = -1;
  const builtins::FunctionDef* builtin = nullptr;
  Intrinsic intrinsic = Intrinsic::Err;
  Variant constant;
  // Dynamic lookups remember their answer until the global table changes.
  mutable uint32_t cachedGeneration = 0;
  mutable int32_t cachedGlobal = -1;
};

// A name, perhaps with an argument list: variable, array element, call.
struct Name : Expr {
  Name() : Expr(ExprKind::Name) {}
  automation::Text name;
  ExprList args;
  bool hasParens = false;
  Binding binding;
};

// object.name[(args)]; a null object means the With block's object.
struct Member : Expr {
  Member() : Expr(ExprKind::Member) {}
  ExprPtr object;
  automation::Text name;
  ExprList args;
  bool hasParens = false;
};

// (args) applied to the value of another call: f(1)(2).
struct Apply : Expr {
  Apply() : Expr(ExprKind::Apply) {}
  ExprPtr target;
  ExprList args;
};

// A parenthesised expression: never a reference, so a by-reference parameter gets a copy.
struct Paren : Expr {
  Paren() : Expr(ExprKind::Paren) {}
  ExprPtr inner;
};

enum class UnaryOp : uint8_t { Negate, Plus, Not };
struct Unary : Expr {
  Unary() : Expr(ExprKind::Unary) {}
  UnaryOp op = UnaryOp::Negate;
  ExprPtr operand;
};

enum class BinaryOp : uint8_t {
  Power, Multiply, Divide, IntDivide, Modulo, Add, Subtract, Concat,
  Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Is,
  And, Or, Xor, Eqv, Imp,
};
struct Binary : Expr {
  Binary() : Expr(ExprKind::Binary) {}
  BinaryOp op = BinaryOp::Add;
  ExprPtr left;
  ExprPtr right;
};

struct New : Expr {
  New() : Expr(ExprKind::New) {}
  automation::Text className;
};

// ---- Statements ----

enum class StmtKind : uint8_t {
  Call, Assign, ReDim, Erase, If, Select, For, ForEach, Do, Exit, OnError, With, Nop,
};

struct Stmt {
  explicit Stmt(StmtKind k) : kind(k) {}
  virtual ~Stmt() = default;
  StmtKind kind;
  int32_t line = 0;
  int32_t column = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// A call as a statement: the target is a Name, Member or Apply holding the arguments.
struct CallStmt : Stmt {
  CallStmt() : Stmt(StmtKind::Call) {}
  ExprPtr target;
  bool viaCall = false;  // written with the Call keyword
};

struct AssignStmt : Stmt {
  AssignStmt() : Stmt(StmtKind::Assign) {}
  ExprPtr target;  // Name, Member or Apply; its arguments are indexes
  ExprPtr value;
  bool isSet = false;
};

struct ReDimStmt : Stmt {
  ReDimStmt() : Stmt(StmtKind::ReDim) {}
  struct Item {
    std::unique_ptr<Name> target;
    ExprList upperBounds;
  };
  std::vector<Item> items;
  bool preserve = false;
};

struct EraseStmt : Stmt {
  EraseStmt() : Stmt(StmtKind::Erase) {}
  std::vector<std::unique_ptr<Name>> targets;
};

struct IfStmt : Stmt {
  IfStmt() : Stmt(StmtKind::If) {}
  struct Branch {
    ExprPtr condition;
    Block body;
  };
  std::vector<Branch> branches;
  Block elseBody;
};

struct SelectStmt : Stmt {
  SelectStmt() : Stmt(StmtKind::Select) {}
  struct Case {
    ExprList values;  // empty for Case Else
    Block body;
  };
  ExprPtr test;
  std::vector<Case> cases;
  bool hasElse = false;
};

struct ForStmt : Stmt {
  ForStmt() : Stmt(StmtKind::For) {}
  std::unique_ptr<Name> counter;
  ExprPtr start, end, step;  // step may be null
  Block body;
};

struct ForEachStmt : Stmt {
  ForEachStmt() : Stmt(StmtKind::ForEach) {}
  std::unique_ptr<Name> element;
  ExprPtr collection;
  Block body;
};

struct DoStmt : Stmt {
  DoStmt() : Stmt(StmtKind::Do) {}
  ExprPtr condition;  // null: no condition
  bool until = false;
  bool testFirst = true;
  Block body;
};

enum class ExitKind : uint8_t { Do, For, Procedure };
struct ExitStmt : Stmt {
  ExitStmt() : Stmt(StmtKind::Exit) {}
  ExitKind what = ExitKind::Do;
};

struct OnErrorStmt : Stmt {
  OnErrorStmt() : Stmt(StmtKind::OnError) {}
  bool resumeNext = false;
};

struct WithStmt : Stmt {
  WithStmt() : Stmt(StmtKind::With) {}
  ExprPtr object;
  Block body;
};

// ---- Declarations ----

struct Param {
  automation::Text name;
  bool byRef = true;
};

// A Dim'd array with fixed bounds, created when its scope starts.
struct FixedArray {
  int32_t slot;                      // local slot, or global entry at top level
  std::vector<int32_t> upperBounds;
};

struct Declaration {
  automation::Text name;
  int32_t line = 0;
  int32_t column = 0;
  std::vector<int32_t> upperBounds;  // Dim a(2, 3)
  bool isArray = false;              // Dim a() or Dim a(n)
};

struct ConstDecl {
  automation::Text name;
  Variant value;
  int32_t line = 0;
  int32_t column = 0;
};

enum class PropertyKind : uint8_t { None, Get, Let, Set };

struct ClassDecl;

struct Procedure {
  automation::Text name;
  bool isFunction = false;         // Function or Property Get: has a result
  PropertyKind property = PropertyKind::None;
  bool isPublic = true;
  bool isDefault = false;
  const ClassDecl* owner = nullptr;  // the class of a method
  int32_t line = 0;
  int32_t column = 0;
  std::vector<Param> params;
  std::vector<Declaration> dims;   // Dim / ReDim'd names anywhere in the body
  std::vector<ConstDecl> consts;
  Block body;
  // Filled by the resolver: params take slots 0..n-1, then the result, then the locals.
  int32_t slotCount = 0;
  int32_t resultSlot = -1;
  std::vector<automation::Text> slotNames;  // lower-case, for Eval and Execute inside the procedure
  std::vector<FixedArray> arrays;
  const SourceText* source = nullptr;
};

// A class member as scripts see it: a field, or the procedures behind one name.
struct ClassMember {
  automation::Text name;
  bool isPublic = true;
  int32_t field = -1;                  // index into the instance's fields
  const Procedure* method = nullptr;   // Sub, Function
  const Procedure* get = nullptr;      // Property Get
  const Procedure* let = nullptr;      // Property Let
  const Procedure* set = nullptr;      // Property Set
};

struct ClassDecl {
  automation::Text name;
  int32_t line = 0;
  int32_t column = 0;
  std::vector<Declaration> fields;
  std::vector<bool> fieldIsPublic;
  std::vector<std::unique_ptr<Procedure>> procedures;
  // Filled by the resolver.
  std::vector<ClassMember> members;
  int32_t defaultMember = -1;
  const Procedure* initialize = nullptr;
  const Procedure* terminate = nullptr;
  const SourceText* source = nullptr;
};

// One compiled text: AddCode's block, a statement, an expression.
struct Unit {
  std::shared_ptr<SourceText> source;
  bool optionExplicit = false;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<std::unique_ptr<ClassDecl>> classes;
  std::vector<Declaration> dims;   // top-level Dim / Public / Private
  std::vector<ConstDecl> consts;
  Block body;                      // top-level statements
  ExprPtr expression;              // for Eval
  std::vector<FixedArray> globalArrays;  // filled by the resolver
  std::vector<FixedArray> dynamicArrays; // Dim'd arrays of text executed in a procedure
};

}  // namespace vbscript::ast
