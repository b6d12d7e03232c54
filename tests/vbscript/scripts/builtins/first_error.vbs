' Which error a built-in raises when more than one argument is wrong.
Sub Try(label, code)
  On Error Resume Next
  x = Eval(code)
  Test.Log label, Err.Number
End Sub
Try "Mid", "Mid(""abc"", ""z"", Null)"
Try "InStrRev", "InStrRev(""xyz"", Null, 1, 0)"
Try "FormatPercent", "FormatPercent(Null)"
Try "Escape", "Escape(Null)"
Try "DateValue Null", "DateValue(Null)"
Try "DateValue number", "DateValue(5)"
Try "Join Null", "Join(Array(""a"", Null))"
Try "MonthName", "MonthName(Null)"
' expect: Mid 94
' expect: InStrRev 94
' expect: FormatPercent 13
' expect: Escape 94
' expect: DateValue Null 94
' expect: DateValue number 13
' expect: Join Null 13
' expect: MonthName 94
Dim grid(1, 1)
On Error Resume Next
x = Join(grid)
Test.Log "Join grid", Err.Number
' expect: Join grid 13
Test.Log IsNull(InStrRev("xyz", Null)), DateValue("2021-02-05") = #2/5/2021#
' expect: True True
