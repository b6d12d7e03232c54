On Error Resume Next
Err.Raise 5000, "my source", "my text"
Test.Log Err.Number, Err.Source, Err.Description
' expect: 5000 my source my text
Err.Raise 9
Test.Log Err.Number, Err.Description
' expect: 9 Subscript out of range
On Error GoTo 0
Err.Raise vbObjectError + 1, "app", "custom failure"
' expect error: -2147221503 line 9
