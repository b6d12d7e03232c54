' Forum markup: [color] for keywords, strings, comments and line numbers, [font] when a font is
' chosen, and [hr] in front of procedures when the separator is on. Line ends stay as they are.
Option Explicit

' Brackets would end the tag early; forums take the rest of a font name as it is.
Function BBCodeValue(ByVal s)
    s = Replace(s, "[", "")
    s = Replace(s, "]", "")
    BBCodeValue = Replace(s, """", "")
End Function

Dim fontName
fontName = Trim(BBCodeValue(Convert.Font.Name))

Convert.CodeBlue = "[color=#000080]"
Convert.CodeGreen = "[color=#008000]"
Convert.CodeEndTag = "[/color]"
' Strings and Rem comments as VB reads them, line numbers in grey; boards show &, < and > as
' they are, so they are not written as character references.
Convert.Accurate = True
Convert.CodeString = "[color=#A31515]"
Convert.CodeLineNumber = "[color=#808080]"
Convert.PlainEscaping = True
Convert.CodeLine = "[hr]"
Convert.LineBreak = ""
Convert.MakeDocument = False
If Len(fontName) > 0 Then
    Convert.CodeBegin.Append "[font=" & fontName & "]"
    Convert.CodeEndDoc = "[/font]"
Else
    Convert.CodeEndDoc = ""
End If
