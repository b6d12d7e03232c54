' Under On Error Resume Next an error in a block's header goes on with the block's first statement.
On Error Resume Next
If 1 / 0 Then hit = True
Test.Log hit, Err.Number
' expect: True 11
Err.Clear
If False Then
ElseIf CLng("x") Then
  other = "elseif body"
End If
Test.Log other, Err.Number
' expect: elseif body 13
Err.Clear
n = 0
For i = 1 To 1 / 0 : n = n + 1 : Next
Test.Log n, Err.Number
' expect: 1 92
Err.Clear
n = 0
For Each v In Empty : n = n + 1 : Next
Test.Log n, Err.Number
' expect: 1 451
Err.Clear
hit = False
With 1 / 0 : hit = True : End With
Test.Log hit, Err.Number
' expect: True 11
Err.Clear
With 5
  Test.Log "inside", Err.Number
End With
' expect: inside 424
