Function Kind(v)
  Select Case v
    Case 1, 2, 3
      Kind = "small"
    Case "a", "b"
      Kind = "letter"
    Case 10 + 5
      Kind = "fifteen"
    Case Else
      Kind = "other"
  End Select
End Function
Test.Log Kind(2), Kind("b"), Kind(15), Kind(99), Kind(Null)
' expect: small letter fifteen other other
Select Case "none"
  Case "x"
    Test.Log "no"
End Select
Test.Log "no case matched"
' expect: no case matched
