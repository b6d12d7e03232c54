' GetRef takes a name; Execute in a Sub declares its locals; nested elements assign; loop bounds convert.
On Error Resume Next
x = GetRef(12)
Test.Log Err.Number
' expect: 13
Err.Clear
Sub S
  Execute "Dim q(1) : q(1) = 7"
  Test.Log UBound(q), q(1)
  Execute "q(0) = 3"
  Test.Log q(0)
End Sub
S
Test.Log Err.Number, IsEmpty(q)
' expect: 1 7
' expect: 3
' expect: 0 True
x = Array(Array(1, 2)) : x(0)(1) = 9
Test.Log x(0)(1), Err.Number
' expect: 9 0
n = 0
For i = 1 To "3" : n = n + 1 : Next
Test.Log n
' expect: 3
