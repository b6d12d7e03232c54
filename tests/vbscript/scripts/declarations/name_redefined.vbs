Dim a
Dim b, a
' expect error: 1041 line 2
