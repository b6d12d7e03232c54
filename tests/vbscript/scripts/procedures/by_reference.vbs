' ByRef is the default and reaches variables and array elements; anything else passes a copy.
Sub Inc(n) : n = n + 1 : End Sub
Sub IncByVal(ByVal n) : n = n + 1 : End Sub
x = 1
Inc x
Test.Log x
' expect: 2
IncByVal x
Inc (x)
Inc x + 0
Test.Log x
' expect: 2
Call Inc(x)
Test.Log x
' expect: 3
Dim a(1)
a(1) = 10
Inc a(1)
Test.Log a(1)
' expect: 11
Function Bump(ByRef v)
  v = v & "!"
  Bump = Len(v)
End Function
s = "hey"
Test.Log Bump(s), s
' expect: 4 hey!
Sub Fill(arr)
  arr(0) = "filled"
End Sub
Dim b(0)
Fill b
Test.Log b(0)
' expect: filled
