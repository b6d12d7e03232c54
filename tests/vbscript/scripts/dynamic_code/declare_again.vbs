' ExecuteGlobal may declare a global name again.
Const K = 1
ExecuteGlobal "Dim K" & vbCrLf & "Test.Log ""new K"", IsEmpty(K)"
Test.Log "old K", K
' expect: new K True
' expect: old K 1
ExecuteGlobal "Dim V : V = 5"
ExecuteGlobal "Dim V"
ExecuteGlobal "Test.Log ""V"", V"
' expect: V 5
On Error Resume Next
ExecuteGlobal "Dim A()"
Test.Log Err.Number
ExecuteGlobal "Dim A()"
Test.Log Err.Number
' expect: 0
' expect: 13
