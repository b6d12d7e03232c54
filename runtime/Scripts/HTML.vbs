' HTML fragment to paste into a page: inline colours, one <br> per line end, and a thin rule
' in front of every procedure when the separator is on.
Option Explicit

Const KeywordColor = "#000080"
Const CommentColor = "#008000"
Const StringColor = "#A31515"
Const LineNumberColor = "#808080"

' Text for an HTML attribute value or element content.
Function HtmlEscape(ByVal s)
    s = Replace(s, "&", "&amp;")
    s = Replace(s, "<", "&lt;")
    s = Replace(s, ">", "&gt;")
    s = Replace(s, """", "&quot;")
    HtmlEscape = Replace(s, "'", "&#39;")
End Function

' A font family for CSS: quoted, with the quote and backslash escaped, then fit for an attribute.
Function FontFamily(ByVal name)
    If Len(Trim(name)) = 0 Then
        FontFamily = "monospace"
    Else
        name = Replace(name, "\", "\\")
        name = Replace(name, "'", "\'")
        FontFamily = HtmlEscape("'" & name & "', monospace")
    End If
End Function

Convert.CodeBlue = "<span style=""color:" & KeywordColor & """>"
Convert.CodeGreen = "<span style=""color:" & CommentColor & """>"
Convert.CodeEndTag = "</span>"
' Strings, Rem comments and member names as VB reads them; line numbers in grey, left out
' when the code is selected.
Convert.Accurate = True
Convert.CodeString = "<span style=""color:" & StringColor & """>"
Convert.CodeLineNumber = "<span style=""color:" & LineNumberColor & ";user-select:none"">"
Convert.CodeLine = "<hr style=""border:0;border-top:1px solid #C0C0C0;margin:2px 0"">"
Convert.LineBreak = "<br>"
Convert.MakeDocument = False
Convert.CodeBegin.Append "<div style=""font-family:" & FontFamily(Convert.Font.Name) & _
    ";font-size:10pt;white-space:nowrap;color:#000000;background:#FFFFFF"">" & vbCrLf
Convert.CodeEndDoc = vbCrLf & "</div>" & vbCrLf
