' A long chain of class instances goes without a recursion as deep as the chain.
' Slow to build under the sanitizers: more time than the default limit.
' timeout: 60000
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
