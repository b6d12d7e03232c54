' "S.5" calls S with .5; Property names a variable outside classes.
Sub S(n) : Test.Log "S", n : End Sub
S.5
' expect: S 0.5
Dim property : property = 3
Test.Log property * 2
' expect: 6
Property = Property + 1
Test.Log property
' expect: 4
