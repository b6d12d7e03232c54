Class Secret
  Private hidden
  Private Sub Inside()
  End Sub
End Class
Set s = New Secret
On Error Resume Next
s.Inside
Test.Log Err.Number
' expect: 438
On Error GoTo 0
x = s.hidden
' expect error: 438 line 12
