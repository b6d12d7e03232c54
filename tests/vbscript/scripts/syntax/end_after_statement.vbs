' An End closes its block right after a statement on the same line.
If True Then x = 3 End If
Test.Log x
' expect: 3
If False Then x = 1 Else x = 2 End If
Test.Log x
' expect: 2
If x = 2 Then
  Test.Log "block"
Else x = 5 End If
' expect: block
Sub T() : x = 7 End Sub
T
Test.Log x
' expect: 7
Class C
  Public v End Class
Set o = New C
o.v = "field"
Test.Log o.v
' expect: field
With o : .v = "with" End With
Test.Log o.v
' expect: with
Select Case x
  Case 7 : Test.Log "seven" End Select
' expect: seven
Sub U() : If True Then Test.Log "inner if" End Sub
U
' expect: inner if
