For Each v In Array(1, 2, 3)
  If v = 1 Then
    Test.Log "one"
  ElseIf v = 2 Then
    Test.Log "two"
  Else
    Test.Log "other"
  End If
Next
' expect: one
' expect: two
' expect: other
If True Then Test.Log "single" Else Test.Log "never"
If False Then Test.Log "never" Else Test.Log "else" : Test.Log "both"
' expect: single
' expect: else
' expect: both
If 1 < 2 Then If 2 < 3 Then Test.Log "nested"
' expect: nested
If "" = "" Then
ElseIf x Then
End If
