i = 0
Do While i < 3 : i = i + 1 : Loop
Test.Log i
' expect: 3
Do Until i = 0 : i = i - 1 : Loop
Test.Log i
' expect: 0
Do : i = i + 1 : Loop While i < 5
Test.Log i
' expect: 5
Do : i = i + 1 : Loop Until True
Test.Log i
' expect: 6
Do
  i = i + 1
  If i = 10 Then Exit Do
Loop
Test.Log i
' expect: 10
While i > 7 : i = i - 1 : Wend
Test.Log i
' expect: 7
Do While False : Test.Log "never" : Loop
