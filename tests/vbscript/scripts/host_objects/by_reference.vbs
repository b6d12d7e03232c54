' A host writing a by-reference argument changes the script's variable or array element.
n = 4
Test.Twice n
Test.Log n
' expect: 8
Test.Twice (n)
r = Test.Twice(n + 0)
Test.Log n, r
' expect: 8 16
Dim a(1)
a(0) = 1
Test.Twice a(0)
Test.Log a(0)
' expect: 2
p = "left" : q = "right"
Test.Swap p, q
Test.Log p, q
' expect: right left
Sub Local()
  Dim v : v = 21
  Test.Twice v
  Test.Log v
End Sub
Local
' expect: 42
Test.Value = 3
Test.Twice Test.Value
Test.Log Test.Value
' expect: 3
