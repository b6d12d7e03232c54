' Call forms, separators and comments in their odd places.
Test.Log "it's not a comment" ' but this is
' expect: it's not a comment
Test.Log(1)
Test.Log (1), 2
Test.Log (1) + 1, "x"
Call Test.Log("called", "with parens")
' expect: 1
' expect: 1 2
' expect: 2 x
' expect: called with parens
Dim x : x = 5 : Let y = x + 1 : Test.Log x, y
' expect: 5 6
If x = 5 Then ' a comment after Then starts a block
  Test.Log "block"
End If
' expect: block
IF x = 5 THEN test.LOG "upper" ELSE Test.Log "lower"
' expect: upper
Test.Log Test.Child.Calls, Test.Child.Calls + 10
' expect: 1 12
s = "a" & _
    "b" & _
    "c"
Test.Log s
' expect: abc
