' An error inside executed text is reported at the statement that ran the text.
Sub Helper()
  Execute "a = 1" & vbCrLf & "b = a / 0"
End Sub
On Error Resume Next
Execute "c = 1 / 0"
Test.Log Err.Number
' expect: 11
On Error GoTo 0
Helper
' expect error: 11 line 3
