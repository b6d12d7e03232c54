' Class_Terminate runs when the last reference goes, wherever it is held.
Class Tracked
  Public Id
  Private Sub Class_Terminate()
    Test.Log "terminate " & Id
  End Sub
End Class
Function Make(id)
  Set Make = New Tracked
  Make.Id = id
End Function
Sub UseLocally()
  Dim t
  Set t = Make("local")
  Test.Log "leaving"
End Sub
UseLocally
' expect: leaving
' expect: terminate local
Set a = Make("first")
Set a = Make("second")
' expect: terminate first
a = 0
' expect: terminate second
Make "discarded"
' expect: terminate discarded
Dim list(1)
Set list(1) = Make("element")
Set alias = list(1)
list(1) = Empty
Test.Log "alias holds it"
Set alias = Nothing
' expect: alias holds it
' expect: terminate element
Set kept = Make("kept")
Test.Log "end of script"
' The engine drops its variables at teardown while it still runs script code.
' expect: end of script
' expect: terminate kept
