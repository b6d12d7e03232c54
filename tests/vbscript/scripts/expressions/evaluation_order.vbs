' Operands are read left to right, each when its turn comes.
Function Change()
  x = 100
  Change = 1
End Function
x = 1
y = x + Change()
Test.Log y, x
' expect: 2 100
Function SetX()
  x = 10
  SetX = 1
End Function
Test.Log SetX() + x
' expect: 11
If Null Then Test.Log "never" Else Test.Log "a Null condition is not true"
' expect: a Null condition is not true
Do While Null : Test.Log "never" : Loop
