' Errors inside Class_Terminate are dropped; the statement that released the instance goes on.
Class Noisy
  Private Sub Class_Terminate()
    Test.Log "terminating"
    Err.Raise 5
    Test.Log "not reached"
  End Sub
End Class
Set n = New Noisy
Set n = Nothing
Test.Log "after", Err.Number
' expect: terminating
' expect: after 0
