x = "abc" * 2
' expect error: 13 line 1
