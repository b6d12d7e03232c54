Set o = Nothing
o.Anything
' expect error: 424 line 2
