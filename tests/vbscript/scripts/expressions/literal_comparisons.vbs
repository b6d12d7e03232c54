' A string meets a numeric literal as a number, a Boolean as its text, a computed number as text.
s = "42"
Test.Log s = 42, "7" < 10, 10 < "9", "True" = True, "abc" = False, Len("ab") > "", (5 + 5) < "9"
' expect: True True False True False True True
Const K = 7
Test.Log "7" = K, s > -1, s < -1
' expect: True True False
n = 10 : t = "9"
Test.Log n < t, t > n
' expect: True True
On Error Resume Next
x = ("abc" = 1)
Test.Log Err.Number, IsEmpty(x)
' expect: 13 True
