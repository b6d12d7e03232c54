On Error Resume Next
x = 1 / 0
Test.Log Err.Number, Err.Description, Err.Source
' expect: 11 Division by zero Microsoft VBScript runtime error
Err.Clear
Test.Log Err.Number, Err = 0
' expect: 0 True
y = Undefined(1)
Test.Log Err.Number
' expect: 13
Test.Log "still running"
' expect: still running
On Error GoTo 0
Test.Log Err.Number
' expect: 0
z = CLng("many")
Test.Log "never"
' expect error: 13 line 16
