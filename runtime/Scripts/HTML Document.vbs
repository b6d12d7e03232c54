' A complete HTML5 document: the page's charset matches the UTF-8 output file, its title is
' the converted file's name, and keywords and comments carry the editor's colours.
Option Explicit

Const KeywordColor = "#000080"
Const CommentColor = "#008000"
Const StringColor = "#A31515"
Const LineNumberColor = "#808080"

Function HtmlEscape(ByVal s)
    s = Replace(s, "&", "&amp;")
    s = Replace(s, "<", "&lt;")
    s = Replace(s, ">", "&gt;")
    s = Replace(s, """", "&quot;")
    HtmlEscape = Replace(s, "'", "&#39;")
End Function

Function FontFamily(ByVal name)
    If Len(Trim(name)) = 0 Then
        FontFamily = "monospace"
    Else
        name = Replace(name, "\", "\\")
        name = Replace(name, "'", "\'")
        FontFamily = HtmlEscape("'" & name & "', monospace")
    End If
End Function

' The bare file name of a path written with either separator.
Function BaseName(ByVal path)
    Dim p
    p = InStrRev(Replace(path, "/", "\"), "\")
    BaseName = Mid(path, p + 1)
End Function

Dim title
title = BaseName(Convert.FileName)
If Len(title) = 0 Then title = "Visual Basic code"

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
Convert.MakeDocument = True

With Convert.CodeBegin
    .Append "<!DOCTYPE html>" & vbCrLf
    .Append "<html>" & vbCrLf
    .Append "<head>" & vbCrLf
    .Append "<meta charset=""utf-8"">" & vbCrLf
    .Append "<title>" & HtmlEscape(title) & "</title>" & vbCrLf
    .Append "</head>" & vbCrLf
    .Append "<body style=""margin:8px;color:#000000;background:#FFFFFF"">" & vbCrLf
    .Append "<div style=""font-family:" & FontFamily(Convert.Font.Name) & _
        ";font-size:10pt;white-space:nowrap"">" & vbCrLf
End With
Convert.CodeEndDoc = vbCrLf & "</div>" & vbCrLf & "</body>" & vbCrLf & "</html>" & vbCrLf
