Const A = 1 + 2
' expect error: 1045 line 1
