' A member of Nothing or of a non-object is 424; ".member" outside any With is 505.
On Error Resume Next
Set o = Nothing
o.Anything
Test.Log Err.Number, Err.Description
' expect: 424 Object required
Err.Clear
o.Value = 1
Test.Log Err.Number
' expect: 424
Err.Clear
.Refresh
Test.Log Err.Number, Err.Description
' expect: 505 Invalid or unqualified reference
