' An inner control without a time limit is still bounded by the outer one's; the outer script's
' handler does not take the error.
' timeout: 200
On Error Resume Next
Set engine = CreateObject("MSScriptControl.ScriptControl")
engine.Language = "VBScript"
engine.Timeout = -1
engine.AddCode "Do : Loop"
Test.Log "never"
' expect error: -2147467260 line 8
