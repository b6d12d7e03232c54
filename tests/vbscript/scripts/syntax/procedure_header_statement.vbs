' A statement on a procedure's header line, and procedures written on one line.
Sub S() x = 1
  x = x + 1
  Test.Log "S", x
End Sub
S
' expect: S 2
Function F() F = 40 End Function
Test.Log F() + 2
' expect: 42
Function G(a, b) G = a * b : End Function
Test.Log G(6, 7)
' expect: 42
