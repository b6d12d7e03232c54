On Error Resume Next
Test.Fail 1234, "boom"
Test.Log Err.Number, Err.Description, Err.Source
' expect: 1234 boom TestHost
Test.NoSuchMember
Test.Log Err.Number
' expect: 438
Test.Twice
Test.Log Err.Number
' expect: 450
Test.Items = 1
Test.Log Err.Number
' expect: 438
On Error GoTo 0
Test.Fail 5
' expect error: 5 line 15
