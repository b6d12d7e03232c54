' A parenthesised expression may be called, indexed or have its members taken.
Class C
  Public v
  Private Sub Class_Initialize() : v = "init" : End Sub
  Public Sub M() : Test.Log "M ran" : End Sub
  Public Function Twice(n) : Twice = 2 * n : End Function
End Class
Call (New C).M()
' expect: M ran
x = (New C).v
Test.Log x, (New C).Twice(21)
' expect: init 42
a = Array(5, 6)
y = ((a))(1)
Test.Log y
' expect: 6
