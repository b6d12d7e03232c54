' A scalar field indexed is 438; with empty parentheses it is 5. Arrays and functions index.
Class C
  Public v, items
  Private Sub Class_Initialize() : v = 1 : items = Array(7, 8) : End Sub
  Public Function F() : F = "f" : End Function
End Class
Set o = New C
On Error Resume Next
x = o.v(0)
Test.Log Err.Number
' expect: 438
Err.Clear
x = o.v()
Test.Log Err.Number
' expect: 5
Err.Clear
Test.Log o.items(1), o.F(), o.v, Err.Number
' expect: 8 f 1 0
