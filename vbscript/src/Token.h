#pragma once
// The tokens of VBScript text. Reserved words get kinds of their own; words that are keywords only
// in one place (Step, Preserve, Error, Resume, Explicit, Get ...) stay identifiers.
#include <cstdint>

namespace vbscript {

enum class Tok : uint8_t {
  EndOfText,
  EndOfStatement,  // line end
  Colon,           // ':' between statements on one line
  Identifier,
  Literal,         // number, string or date; the value is in the token list's literals
  LParen, RParen, Comma, Dot,
  Plus, Minus, Star, Slash, Backslash, Caret, Ampersand,
  Eq, Ne, Lt, Gt, Le, Ge,
  // Reserved words.
  And, Or, Xor, Eqv, Imp, Not, Mod, Is, New,
  Dim, ReDim, Erase, Const, Private, Public, Sub, Function, Property, ByVal, ByRef,
  End, Exit, Call, Set, Let, With, If, Then, Else, ElseIf, Select, Case, For, To, Each, In, Next,
  Do, Loop, While, Until, Wend, On, Nothing, Empty, Null, True, False, Me, Class, Option, Stop,
};

struct Token {
  Tok kind = Tok::EndOfText;
  bool spaceBefore = false;  // blank before the token (tells "f (a)" from "f(a)")
  int32_t line = 1;
  int32_t column = 1;
  uint32_t start = 0;     // offset in the text
  uint32_t length = 0;
  int32_t literal = -1;   // index into the literals of a Literal token
};

}  // namespace vbscript
