For Each x In Array("a", 1, True)
  Test.Log x
Next
' expect: a
' expect: 1
' expect: True
For Each item In Test.Items
  s = s & item
Next
Test.Log s
' expect: abc
Dim m(1, 1)
m(0, 0) = 1 : m(1, 0) = 2 : m(0, 1) = 3 : m(1, 1) = 4
For Each v In m
  t = t & v
  If v = 3 Then Exit For
Next
Test.Log t
' expect: 123
