' Number literals: underflow is zero, "&h" without hex digits is the operator &, bad octal in Eval.
Test.Log 1E-500, TypeName(1E-500), CDbl("1E-400")
' expect: 0 Double 0
hold = "H"
Test.Log "x" &hold, "y" &Hold & "z", &hFF, &o17
' expect: xH yHz 255 15
On Error Resume Next
v = Eval("&O9")
Test.Log Err.Number, Err.Description
' expect: 1002 Syntax error
