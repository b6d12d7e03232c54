Dim f(3)
ReDim f(5)
' expect error: 10 line 2
