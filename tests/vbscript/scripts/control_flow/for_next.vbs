s = ""
For i = 1 To 5 : s = s & i : Next
Test.Log s, i
' expect: 12345 6
s = ""
For i = 10 To 1 Step -3 : s = s & i & " " : Next
Test.Log s
' expect: 10 7 4 1 
s = ""
For i = 0 To 1 Step 0.25 : s = s & i & ";" : Next
Test.Log s
' expect: 0;0.25;0.5;0.75;1;
For i = 1 To 10
  For j = 1 To 10
    If j = 3 Then Exit For
  Next
  If i = 4 Then Exit For
Next
Test.Log i, j
' expect: 4 3
For i = 5 To 1
  Test.Log "never"
Next
n = 0
For i = 1 To 3
  n = n + 1
  i = i + 1
Next
Test.Log n
' expect: 2
