x = 1 \ 0
' expect error: 11 line 1
