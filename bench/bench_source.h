/*
 * Prepares a Convert with keywords and HTML tags and produces repeatable VB-like text for it to
 * work on. AddKeyWords and SetHtmlMarkup configure the converter and don't depend on the text.
 * SourceGenerator appends a module header and then whole procedures until the buffer is long
 * enough, drawing names, statement kinds and indentation from one random engine with a fixed seed.
 * A new generator therefore gives the same text on each run of a build, which keeps timings
 * comparable.
 */
#pragma once
// What the benchmarks convert: the keywords and HTML markup of the shipped scripts' kind, and a
// generated VB module of procedures with indentation, comments, strings and operators.
#include <random>

#include "automation/Text.h"
#include "automation/Variant.h"
#include "vindral/Convert.h"

namespace bench {

using automation::Text;
using automation::Variant;
using vindral::Convert;
using vindral::StringBuilder;

// Get, Let, Set, Explicit, Binary and Text stand here as well as in the calls with preceding words
// in AddKeyWords.
inline const char16_t* const kKeyWords[] = {
    u"AddressOf", u"Alias", u"And", u"Any", u"Append", u"Array", u"As", u"Attribute", u"Base", u"Binary",
    u"Boolean", u"ByRef", u"Byte", u"ByVal", u"Call", u"Case", u"CBool", u"CByte", u"CCur", u"CDate",
    u"CDbl", u"CDec", u"CInt", u"CLng", u"Close", u"Compare", u"Const", u"CSng", u"CStr", u"Currency",
    u"CVar", u"CVErr", u"Date", u"Debug", u"Decimal", u"Declare", u"DefBool", u"DefByte", u"DefCur",
    u"DefDate", u"DefDbl", u"DefInt", u"DefLng", u"DefObj", u"DefSng", u"DefStr", u"DefVar", u"Dim", u"Do",
    u"Double", u"Each", u"Else", u"ElseIf", u"Empty", u"End", u"Enum", u"Eqv", u"Erase", u"Error", u"Event",
    u"Exit", u"False", u"For", u"Friend", u"Function", u"Get", u"Global", u"GoSub", u"GoTo", u"If", u"Imp",
    u"Implements", u"In", u"Input", u"Integer", u"Is", u"Kill", u"Len", u"Let", u"Lib", u"Like", u"Line",
    u"Load", u"Lock", u"Long", u"Loop", u"LSet", u"Me", u"Mid", u"Mod", u"Name", u"New", u"Next", u"Not",
    u"Nothing", u"Null", u"Object", u"On", u"Open", u"Option", u"Optional", u"Or", u"Output", u"ParamArray",
    u"Preserve", u"Print", u"Private", u"Property", u"Public", u"Put", u"RaiseEvent", u"Random", u"Read",
    u"ReDim", u"Resume", u"Return", u"RSet", u"Seek", u"Select", u"Set", u"Shared", u"Single", u"Spc",
    u"Static", u"Step", u"Stop", u"String", u"Sub", u"Tab", u"Then", u"To", u"True", u"Type", u"TypeOf",
    u"Unload", u"Unlock", u"Until", u"Variant", u"Wend", u"While", u"With", u"WithEvents", u"Write", u"Xor",
    u"Explicit", u"Module", u"Text", u"Access", u"Shared", u"Width", u"Version", u"Begin", u"Erl", u"Err"};

// Keywords that count only after one of the listed words.
inline void AddKeyWords(Convert& convert) {
  // The plain list goes in first, so the calls below name words that have already been added once
  // without a condition.
  for (const char16_t* k : kKeyWords) convert.AddKeyWord(k);
  convert.AddKeyWord(u"Get", {Variant(u"Property")});
  convert.AddKeyWord(u"Let", {Variant(u"Property")});
  convert.AddKeyWord(u"Set", {Variant(u"Property")});
  convert.AddKeyWord(u"Explicit", {Variant(u"Option")});
  convert.AddKeyWord(u"Binary", {Variant(u"Compare"), Variant(u"Open")});
  convert.AddKeyWord(u"Text", {Variant(u"Compare")});
}

inline void SetHtmlMarkup(Convert& convert) {
  // Blue and green share the end tag set below, so a colour's opening markup must consist of
  // exactly one span. A second element inside it would stay open.
  convert.SetCodeBlue(u"<span style=\"color:#00007F\">");
  convert.SetCodeGreen(u"<span style=\"color:#007F00\">");
  convert.SetCodeEndTag(u"</span>");
  convert.SetCodeLine(u"<hr style=\"border:0;border-top:1px solid #C0C0C0\">");
  convert.SetLineBreak(u"<br>");
  // Closes the code, body and html elements opened by the text appended to CodeBegin() below;
  // change both together.
  convert.SetCodeEndDoc(u"</code></body></html>");
  convert.SetSeperator(true);
  // Appends to the opening text instead of replacing it, so a second call on the same Convert
  // would add another document head.
  convert.CodeBegin()->Append(
      u"<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Module1.bas</title></head>\r\n"
      u"<body><code style=\"font-family:'Courier New'\">");
}

// Procedures of a module: declarations, indented bodies, comments, strings and operators.
class SourceGenerator {
 public:
  // The length tested is that of the whole buffer, including anything it held before the call.
  // Procedures are not cut, so the result can exceed the requested size by part of one; with 0
  // only the header is written.
  void AppendTo(StringBuilder& out, size_t characters) {
    out.Append(u"Attribute VB_Name = \"Module1\"\r\nOption Explicit\r\n\r\n");
    while (static_cast<size_t>(out.Length()) < characters) AppendProcedure(out);
  }

 private:
  // Builds a name from one or two parts and, one time in four, a number below 100. Draws of 7, 1,
  // 9, 4 and 142 give Row, a second part, Key, a number and 42: RowKey42. Name and Text are also
  // keywords, so some identifiers match the keyword list.
  Text Name() {
    static const char16_t* const parts[] = {u"Count", u"Item", u"Value", u"Index", u"Total", u"Name",
                                            u"Buffer", u"Row", u"Col", u"Key", u"Text", u"Result"};
    Text name = parts[random_() % std::size(parts)];
    if (random_() % 2) name += parts[random_() % std::size(parts)];
    if (random_() % 4 == 0) name += automation::DecimalText(random_() % 100);
    return name;
  }
  void Line(StringBuilder& out, int indent, const Text& text) {
    // The indent counts levels of four spaces. The member buffer is overwritten here before the
    // text is added, so the text must not refer to line_ itself.
    line_.assign(static_cast<size_t>(indent) * 4, u' ');
    // About one indented line in ten uses a tab per level instead. Unindented lines skip the draw,
    // so changing an indent to or from 0 shifts all later random choices.
    if (indent && random_() % 10 == 0) line_.assign(static_cast<size_t>(indent), u'\t');
    line_ += text;
    line_ += u"\r\n";
    out.Append(line_);
  }
  // Writes one procedure from heading to End line. Names are drawn independently, so the text has
  // the shape of VB but its variables need not match their declarations.
  void AppendProcedure(StringBuilder& out) {
    const bool function = random_() % 2;
    const Text kind = function ? u"Function" : u"Sub";
    // The angle brackets and the ampersand are special characters in HTML, placed here inside a
    // comment.
    Line(out, 0, u"' " + Name() + u": returns <" + Name() + u"> & more");
    Line(out, 0, Text(random_() % 3 ? u"Public " : u"Private ") + kind + u" " + Name() + u"(ByVal " + Name() +
                     u" As Long, Optional ByRef " + Name() + u" As String = \"\")" +
                     (function ? u" As Boolean" : u""));
    Line(out, 1, u"Dim " + Name() + u" As Integer, " + Name() + u" As Variant");
    // Gives 4 to 15 statements, some of which span three lines.
    const int statements = 4 + static_cast<int>(random_() % 12);
    for (int i = 0; i < statements; ++i) {
      switch (random_() % 6) {
        case 0:
          Line(out, 1, u"If " + Name() + u" < " + Name() + u" And " + Name() + u" >= 0 Then");
          // Puts markup characters inside a string literal and a comment after it on the same
          // line.
          Line(out, 2, Name() + u" = " + Name() + u" & \"<td>\" & CStr(" + Name() + u") ' cell");
          Line(out, 1, u"End If");
          break;
        case 1:
          Line(out, 1, u"For " + Name() + u" = 1 To UBound(" + Name() + u")");
          Line(out, 2, u"Call " + Name() + u"(" + Name() + u", " + Name() + u".Item(" + Name() + u"))");
          Line(out, 1, u"Next");
          break;
        case 2:
          // The apostrophe in "it's" falls inside a comment that an apostrophe has already begun.
          Line(out, 1, u"' TODO: check " + Name() + u" before using it's value");
          break;
        case 3:
          Line(out, 1, u"Set " + Name() + u" = New Collection");
          break;
        case 4:
          Line(out, 1, Name() + u" = " + Name() + u" * 2 + Len(" + Name() + u")   ' scaled");
          break;
        default:
          // Reached only for a draw of 5; writes a blank line.
          Line(out, 0, u"");
          break;
      }
    }
    if (function) Line(out, 1, kind + u" = " + Name() + u" <> 0");
    Line(out, 0, u"End " + kind);
    Line(out, 0, u"");
  }

  // The state carries on between calls, so a second AppendTo on the same generator continues the
  // sequence and yields different procedures.
  std::mt19937 random_{1234};
  Text line_;
};

}  // namespace bench
