#pragma once
// Builds the syntax tree of a unit from its tokens. Raises VBScript's compilation errors with the
// place they occur; nothing of the text runs before the whole text parsed.
#include <memory>

#include "Ast.h"
#include "Lexer.h"

namespace vbscript {

// Statements and procedures (AddCode, ExecuteStatement, Execute, ExecuteGlobal).
std::unique_ptr<ast::Unit> ParseProgram(std::shared_ptr<SourceText> source);
// One expression (Eval); `=` compares.
std::unique_ptr<ast::Unit> ParseExpressionUnit(std::shared_ptr<SourceText> source);

}  // namespace vbscript
