' Recursion through Execute, Eval, ExecuteGlobal and an inner script control ends with error 28,
' which a handler can take.
On Error Resume Next
x = "Execute x"
Execute x
Test.Log "Execute", Err.Number
' expect: Execute 28
Err.Clear
x = "Eval(x)"
y = Eval(x)
Test.Log "Eval", Err.Number
' expect: Eval 28
Err.Clear
g = "ExecuteGlobal g"
ExecuteGlobal g
Test.Log "ExecuteGlobal", Err.Number
' expect: ExecuteGlobal 28
Err.Clear
Sub Again(code) : Execute code : End Sub
z = "Again z"
Again z
Test.Log "through a function", Err.Number
' expect: through a function 28
Err.Clear
Set engine = CreateObject("MSScriptControl.ScriptControl")
engine.Language = "VBScript"
engine.AddObject "Engine", engine
engine.AddCode "s = ""Engine.ExecuteStatement s"" : Engine.ExecuteStatement s"
Test.Log "inner control", Err.Number
' expect: inner control 28
engine.Reset
On Error GoTo 0
Execute x
' expect error: 28 line 33
