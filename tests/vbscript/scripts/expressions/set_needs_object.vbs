Set x = 5
' expect error: 424 line 1
