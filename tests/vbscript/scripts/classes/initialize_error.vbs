' An error in Class_Initialize reaches the New expression; the variable stays unset.
Class Refuses
  Private Sub Class_Initialize()
    Err.Raise 1234, "Refuses", "cannot start"
  End Sub
End Class
On Error Resume Next
Set r = New Refuses
Test.Log Err.Number, Err.Description, IsEmpty(r)
' expect: 1234 cannot start True
On Error GoTo 0
Set r = New Refuses
' expect error: 1234 line 4
