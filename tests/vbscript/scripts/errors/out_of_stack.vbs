' Runaway recursion ends with error 28, which a handler can take.
Function Down(n) : Down = Down(n + 1) : End Function
On Error Resume Next
Down 1
Test.Log Err.Number
' expect: 28
On Error GoTo 0
Down 1
' expect error: 28
