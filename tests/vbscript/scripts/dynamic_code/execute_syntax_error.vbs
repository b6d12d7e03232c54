' A syntax error in executed text is a run-time error of the Execute statement; nothing of it runs.
On Error Resume Next
Execute "Test.Log ""ran""" & vbCrLf & "If Then"
Test.Log Err.Number <> 0, Err.Source
' expect: True Microsoft VBScript compilation error
On Error GoTo 0
x = Eval("1 +")
' expect error: 1002 line 7
