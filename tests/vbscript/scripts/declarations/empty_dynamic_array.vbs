' An array without bounds has nothing to go through; a fixed array refuses ReDim before its bounds.
Dim d()
n = 0
For Each e In d : n = n + 1 : Next
Test.Log n
' expect: 0
Dim f(2)
On Error Resume Next
ReDim f("x")
Test.Log Err.Number
' expect: 10
