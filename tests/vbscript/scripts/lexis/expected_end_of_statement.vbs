x = 1
y = 2 3
' expect error: 1025 line 2
