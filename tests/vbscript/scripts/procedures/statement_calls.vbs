' What a name alone as a statement does, and what Call refuses.
Class Greeter
  Public Default Sub Greet() : Test.Log "default ran" : End Sub
End Class
Set o = New Greeter
o
' expect: default ran
On Error Resume Next
n = 5 : n
Test.Log Err.Number
' expect: 13
Err.Clear
Call CLng(7)
Test.Log Err.Number
' expect: 458
Err.Clear
Call Test.Log("Call of a host method")
' expect: Call of a host method
Randomize 1
x = Randomize(1)
Test.Log Err.Number, IsEmpty(x)
' expect: 13 True
