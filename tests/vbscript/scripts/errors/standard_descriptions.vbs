Option Explicit
' Error descriptions are the standard texts; the report's line names the culprit.
Dim o, d
On Error Resume Next
undeclared = 1
Test.Log Err.Number, Err.Description
' expect: 500 Variable is undefined
Err.Clear
Set d = CreateObject("Scripting.Dictionary")
d.NoSuchMember
Test.Log Err.Number, Err.Description
' expect: 438 Object doesn't support this property or method
Err.Clear
o = 5
o.Member = 1
Test.Log Err.Number, Err.Description
' expect: 424 Object required
