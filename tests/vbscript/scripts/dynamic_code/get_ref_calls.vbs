' GetRef: a reference to a procedure, called with arguments, by reference where the procedure says so.
Function Add(a, b)
  Add = a + b
End Function
Sub Bump(v)
  v = v + 1
End Sub
Set plus = GetRef("ADD")
Set bumper = GetRef("Bump")
n = 1
bumper n
Test.Log plus(2, 3), Eval("plus(10, 20)"), n
' expect: 5 30 2
On Error Resume Next
Set missing = GetRef("NoSuchProcedure")
Test.Log Err.Number
' expect: 5
Err.Clear
x = plus(1)
Test.Log Err.Number
' expect: 450
