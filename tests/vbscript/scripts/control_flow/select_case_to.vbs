Select Case 5
  Case 1 To 9
End Select
' expect error: 1002 line 2
