Set o = Nothing
o.Anything
' expect error: 91 line 2
