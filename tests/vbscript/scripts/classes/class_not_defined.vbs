Set x = New Nowhere
' expect error: 506 line 1
