' Procedures inside a top-level block are defined whether the block runs or not.
If False Then
  Sub Hidden()
    Test.Log "hidden runs"
  End Sub
  Function Twice(n)
    For i = 1 To 1 : Next
    Twice = 2 * n
  End Function
End If
Hidden
Test.Log Twice(21)
' expect: hidden runs
' expect: 42
For k = 1 To 2
  Sub InLoop() : Test.Log "in loop" : End Sub
Next
InLoop
' expect: in loop
