' The VB6 forms are syntax errors in VBScript.
Select Case 5
  Case Is > 3
End Select
' expect error: 1002 line 3
