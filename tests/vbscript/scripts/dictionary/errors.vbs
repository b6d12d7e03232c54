' Dictionary errors, and the objects no one can create.
Set d = CreateObject("Scripting.Dictionary")
d.Add "k", 1
On Error Resume Next
d.Add "k", 2
Test.Log Err.Number
' expect: 457
Err.Clear
d.Remove "absent"
Test.Log Err.Number
' expect: 32811
Err.Clear
d.CompareMode = vbTextCompare
Test.Log Err.Number
' expect: 5
Err.Clear
Set x = CreateObject("No.Such.Object")
Test.Log Err.Number
' expect: 429
Err.Clear
Set x = GetObject("", "Scripting.Dictionary")
Test.Log Err.Number
' expect: 429
On Error GoTo 0
Set x = CreateObject("Excel.Application")
' expect error: 429 line 25
