NoSuchSub 1, 2
' expect error: 13 line 1
