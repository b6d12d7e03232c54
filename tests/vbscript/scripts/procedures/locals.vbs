' Locals live per call; recursion gets fresh ones.
Function Depth(n)
  Dim mine
  mine = n
  If n > 0 Then Depth(n - 1)
  Depth = mine
End Function
Test.Log Depth(5)
' expect: 5
Function Sum(n)
  Dim total, i
  For i = 1 To n : total = total + i : Next
  Sum = total
End Function
Test.Log Sum(100), IsEmpty(total)
' expect: 5050 True
