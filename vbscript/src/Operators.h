#pragma once
// VBScript's operators on Variants, with the language's coercion rules: Empty as 0 or "",
// Null propagation, Integer -> Long -> Double promotion on overflow, string/number comparison rules.
// Operands arrive dereferenced (objects already replaced by their default value).
#include "automation/Variant.h"

namespace vbscript::ops {

using automation::Variant;

Variant Add(const Variant& a, const Variant& b);       // + (two strings concatenate)
Variant Subtract(const Variant& a, const Variant& b);  // -
Variant Multiply(const Variant& a, const Variant& b);  // *
Variant Divide(const Variant& a, const Variant& b);    // /  (always Double; 11 on zero)
Variant IntDivide(const Variant& a, const Variant& b); // \  (11 on zero)
Variant Modulo(const Variant& a, const Variant& b);    // Mod
Variant Power(const Variant& a, const Variant& b);     // ^
Variant Negate(const Variant& a);                      // unary -
Variant Concat(const Variant& a, const Variant& b);    // & (Null & Null is Null)

Variant Not(const Variant& a);
Variant And(const Variant& a, const Variant& b);
Variant Or(const Variant& a, const Variant& b);
Variant Xor(const Variant& a, const Variant& b);
Variant Eqv(const Variant& a, const Variant& b);
Variant Imp(const Variant& a, const Variant& b);

enum class Comparison { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
// = <> < > <= >= ; Null when either side is Null, else a Boolean.
Variant Compare(const Variant& a, const Variant& b, Comparison op);
// The same where an operand is a literal written in the script: against a literal number (or
// Boolean) a string is converted to that type (13 when it is no number), against a literal string a
// number is converted to text; two non-literals follow the rule that a number is less than a string.
Variant Compare(const Variant& a, const Variant& b, Comparison op, bool aLiteral, bool bLiteral);

// -1, 0, 1 by VBScript's comparison rules (binary or text comparison of strings);
// used by Select Case and the operators. Null operands are the caller's concern (94 here).
int CompareValues(const Variant& a, const Variant& b, bool textCompare = false);

// The truth of a condition (If, While, ...): 13 for text that is no number or Boolean, 94 for Null.
bool IsTrue(const Variant& condition);

}  // namespace vbscript::ops
