' Class_Terminate runs for every instance of a long chain, each once.
Class Counted
  Public Next_
  Private Sub Class_Terminate() : count = count + 1 : End Sub
End Class
count = 0
Set head = Nothing
For i = 1 To 20000
  Set node = New Counted
  Set node.Next_ = head
  Set head = node
Next
Set node = Nothing
Set head = Nothing
Test.Log count
' expect: 20000
