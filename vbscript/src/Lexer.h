#pragma once
// Splits VBScript text into tokens: identifiers and [bracketed] identifiers, literals, operators,
// statement ends; drops comments and " _" line continuations.
#include <vector>

#include "SourceText.h"
#include "Token.h"
#include "automation/Variant.h"

namespace vbscript {

struct TokenList {
  std::vector<Token> tokens;  // always ends with EndOfText
  std::vector<automation::Variant> literals;
};

// Raises a compilation error (1032 invalid character, 1033 unterminated string, 1031 invalid number ...).
TokenList Tokenize(const SourceText& source);

// The name an Identifier token spells (brackets removed).
TextView IdentifierText(const SourceText& source, const Token& token);

}  // namespace vbscript
