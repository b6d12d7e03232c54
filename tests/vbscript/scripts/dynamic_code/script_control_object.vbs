' Scripts can make an engine of their own; its names are its own.
Set engine = CreateObject("MSScriptControl.ScriptControl")
engine.Language = "VBScript"
engine.AddObject "Outer", Test
engine.AddCode "Function Square(n) : Square = n * n : End Function : Outer.Log ""inner ran"""
' expect: inner ran
engine.ExecuteStatement "y = 3"
Test.Log engine.Eval("Square(7)"), engine.Eval("y + 1"), IsEmpty(y), TypeName(engine)
' expect: 49 4 True ScriptControl
engine.AddCode "z = 1 / 0"
' expect error: 11 line 10
