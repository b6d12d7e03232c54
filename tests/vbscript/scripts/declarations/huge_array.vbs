' An array too large to hold fails with "Out of memory" instead of exhausting the machine.
ReDim a(100000, 100000)
' expect error: 7 line 2
