Test.Log "before"
Test.Missing 1
' expect: before
' expect error: 438 line 2
