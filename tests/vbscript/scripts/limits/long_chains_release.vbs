' Long chains of objects go without a recursion as deep as the chain.
Class Link
  Public Next_
End Class
Set head = Nothing
For i = 1 To 100000
  Set node = New Link
  Set node.Next_ = head
  Set head = node
Next
Set node = Nothing
Set head = Nothing
Test.Log "links released"
' expect: links released
Set outer = CreateObject("Scripting.Dictionary")
Set d = outer
For i = 1 To 200000
  Set inner = CreateObject("Scripting.Dictionary")
  d.Add "inner", inner
  Set d = inner
Next
Set d = Nothing
Set inner = Nothing
Set outer = Nothing
Test.Log "dictionaries released"
' expect: dictionaries released
Class Counted
  Public Next_
  Private Sub Class_Terminate() : count = count + 1 : End Sub
End Class
count = 0
Set head = Nothing
For i = 1 To 50000
  Set node = New Counted
  Set node.Next_ = head
  Set head = node
Next
Set node = Nothing
Set head = Nothing
Test.Log count
' expect: 50000
