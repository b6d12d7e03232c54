' Script controls that hold themselves, each other, or objects of their own that hold them go
' with the engine that made them; the leak check of the sanitizer runs sees what stays.
Set self = CreateObject("MSScriptControl.ScriptControl")
self.Language = "VBScript"
self.AddObject "Engine", self, True
self.AddObject "Test", Test
self.ExecuteStatement "Set again = Engine : Test.Log TypeName(again), Eval(""1 + 1"")"
' expect: ScriptControl 2
Set a = CreateObject("MSScriptControl.ScriptControl")
Set b = CreateObject("MSScriptControl.ScriptControl")
a.Language = "VBScript"
b.Language = "VBScript"
a.AddObject "B", b
b.AddObject "A", a
b.AddObject "Test", Test
a.AddCode "B.AddCode ""Test.Log TypeName(A.Eval(""""B""""))"""
' expect: ScriptControl
Set held = CreateObject("MSScriptControl.ScriptControl")
held.Language = "VBScript"
held.AddCode "Class Box : Public Item : End Class : Set it = New Box : Set d = CreateObject(""Scripting.Dictionary"")"
Set box = held.Eval("it")
Set box.Item = held
held.Eval("d").Add "engine", held
held.Eval("d").Add "self", held.Eval("d")
Test.Log held.Eval("d").Count, TypeName(held.Eval("it.Item"))
' expect: 2 ScriptControl
Set box = Nothing
Set self = Nothing : Set a = Nothing : Set b = Nothing : Set held = Nothing
