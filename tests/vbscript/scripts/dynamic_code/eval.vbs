' Eval: one expression in the current scope, where = compares.
Function Scaled(n)
  Dim factor
  factor = 3
  Scaled = Eval("n * factor")
End Function
x = 4
Test.Log Scaled(5), Eval("x = 4"), Eval("x + 1"), x
' expect: 15 True 5 4
Sub Probe()
  Test.Log IsEmpty(Eval("neverDeclared"))
End Sub
Probe
Test.Log IsEmpty(neverDeclared)
' expect: True
' expect: True
