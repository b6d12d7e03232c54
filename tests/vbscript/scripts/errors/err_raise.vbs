On Error Resume Next
Err.Raise 5000, "my source", "my text"
Test.Log Err.Number, Err.Source, Err.Description
' expect: 5000 my source my text
Err.Raise 9
Test.Log Err.Number, Err.Source, Err.Description
' expect: 9 my source my text
Err.Clear
Err.Raise 9
Test.Log Err.Number, Err.Source, Err.Description
' expect: 9 Microsoft VBScript runtime error Subscript out of range
Err.Clear
Err.Raise 1000, "src", "with help", "help.chm", 42
Test.Log Err.Number, Err.HelpFile, Err.HelpContext
' expect: 1000 help.chm 42
Err.Clear
Err.Raise 65536
Test.Log Err.Number
' expect: 5
Err.Clear
Err.Raise &H8007000E
Test.Log Err.Number, Err.Description
' expect: 7 Out of memory
Err.Clear
Err.Raise &H800A000B
Test.Log Err.Number, Err.Description
' expect: 11 Division by zero
On Error GoTo 0
Err.Raise vbObjectError + 1, "app", "custom failure"
' expect error: -2147221503 line 29
