#pragma once
// Binds every name of a parsed unit to where it lives and declares the unit's global names.
// All checks that can fail (1041 name redefined) run before the global table changes.
#include "Ast.h"
#include "DynamicLocals.h"
#include "Globals.h"

namespace vbscript {

// `enclosing` is the procedure whose frame runs the unit (Eval or Execute inside a procedure): its
// locals are visible to the unit. Null at global level. With `locals` (the running call's
// variables made by Execute) the unit's own declarations and undeclared names become variables of
// that call instead of globals.
void Resolve(ast::Unit& unit, Globals& globals, ast::Procedure* enclosing = nullptr, DynamicLocals* locals = nullptr);

// The interpreter service a name stands for, if any.
bool FindIntrinsic(TextView name, ast::Intrinsic& out);

}  // namespace vbscript
