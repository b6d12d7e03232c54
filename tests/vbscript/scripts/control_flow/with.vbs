With Test
  .Value = "set in with"
  .Log .Value
  With .Child
    .Value = "inner"
    Test.Log .Value
  End With
  .Log .Value
End With
' expect: set in with
' expect: inner
' expect: set in with
