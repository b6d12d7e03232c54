Option Explicit
Dim known
known = 1
Test.Log known
' expect: 1
unknown = 2
' expect error: 500 line 6
