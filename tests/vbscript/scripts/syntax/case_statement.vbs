' A statement may follow the Case values, and Case Else, without a colon.
For Each n In Array(1, 2, 3)
  Select Case n
    Case 1, 2 Test.Log "small", n
    Case Else Test.Log "other", n
  End Select
Next
' expect: small 1
' expect: small 2
' expect: other 3
