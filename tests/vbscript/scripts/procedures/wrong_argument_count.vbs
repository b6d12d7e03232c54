Sub Show(a, b)
End Sub
Show 1
' expect error: 450 line 3
