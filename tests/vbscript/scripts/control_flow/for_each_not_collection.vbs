For Each x In 42
Next
' expect error: 451 line 1
