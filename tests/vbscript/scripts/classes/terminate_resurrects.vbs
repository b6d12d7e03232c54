' Class_Terminate that stores Me keeps the instance alive; it is not terminated a second time.
Class Phoenix
  Public Name
  Private Sub Class_Terminate()
    Test.Log "terminate " & Name
    Set saved = Me
  End Sub
End Class
Dim saved
Set p = New Phoenix
p.Name = "first"
Set p = Nothing
' expect: terminate first
Test.Log TypeName(saved), saved.Name
' expect: Phoenix first
saved.Name = "again"
Set saved = Nothing
Test.Log "released twice"
' expect: released twice
Set p = New Phoenix
p.Name = "second"
Set p = Nothing
' expect: terminate second
Test.Log saved.Name
' expect: second
