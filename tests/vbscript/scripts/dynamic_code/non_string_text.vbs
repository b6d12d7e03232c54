' Eval of Null or Empty gives it back; Execute and ExecuteGlobal take strings only.
Test.Log IsNull(Eval(Null)), IsEmpty(Eval(Empty)), Eval("6 * 7")
' expect: True True 42
On Error Resume Next
Execute 7
Test.Log Err.Number
' expect: 13
Err.Clear
ExecuteGlobal Null
Test.Log Err.Number
' expect: 13
Err.Clear
Execute "x = "
Test.Log Err.Number, Err.Description
' expect: 1002 Syntax error
Err.Clear
ExecuteGlobal "If Then"
Test.Log Err.Number, Err.Description
' expect: 1002 Syntax error
