x = &H123456789
' expect error: 1031 line 1
