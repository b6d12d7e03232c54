Sub Outer()
  Sub Inner()
  End Sub
End Sub
' expect error: 1024 line 2
