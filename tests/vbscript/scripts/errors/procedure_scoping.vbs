' On Error is per procedure: an unhandled error leaves the procedure and reaches the caller's handler.
Sub Inner()
  Test.Log "inner start"
  x = 1 / 0
  Test.Log "inner never"
End Sub
On Error Resume Next
Inner
Test.Log "after inner", Err.Number
' expect: inner start
' expect: after inner 11
Sub Guarded()
  On Error Resume Next
  y = 1 / 0
  Test.Log "guarded", Err.Number
End Sub
On Error GoTo 0
Guarded
' expect: guarded 11
Sub Unguarded()
  z = CInt("x")
End Sub
Unguarded
' expect error: 13 line 21
