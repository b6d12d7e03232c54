' A compilation error anywhere stops the script before its first statement runs.
Test.Log "never logged"
Test.Log "abc
' expect error: 1033 line 3
