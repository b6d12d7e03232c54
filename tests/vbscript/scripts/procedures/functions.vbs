Function Fact(n)
  If n <= 1 Then
    Fact = 1
  Else
    Fact = n * Fact(n - 1)
  End If
End Function
Test.Log Fact(10)
' expect: 3628800
Function FirstSquareOver(limit)
  Dim i
  For i = 1 To 100
    If i * i > limit Then
      FirstSquareOver = i
      Exit Function
    End If
  Next
  FirstSquareOver = -1
End Function
Test.Log FirstSquareOver(50)
' expect: 8
Function Greeting()
  Greeting = "hi"
End Function
Test.Log Greeting, Greeting()
' expect: hi hi
Sub Show(a, b)
  Test.Log a & "-" & b
  Exit Sub
  Test.Log "not reached"
End Sub
Show 1, 2
Call Show("x", "y")
' expect: 1-2
' expect: x-y
Test.Log DefinedBelow()
' expect: procedures are known before the code runs
Function DefinedBelow() : DefinedBelow = "procedures are known before the code runs" : End Function
Function NoResult()
End Function
Test.Log IsEmpty(NoResult())
' expect: True
