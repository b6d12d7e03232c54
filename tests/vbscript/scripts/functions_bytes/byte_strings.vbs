' Byte functions count and cut the bytes of the ANSI code page; "Ω" is not in it and becomes "?".
s = "a€Ωb"
Test.Log LenB(s), Len(s), AscB(MidB(s, 2)), MidB(s, 3, 1), LeftB(s, 2), RightB(s, 1)
' expect: 4 4 128 ? a€ b
Test.Log InStrB(s, "b"), InStrB(2, "xAxa", "a", vbTextCompare), ChrB(65) & ChrB(233)
' expect: 4 2 Aé
Test.Log IsNull(LenB(Null)), IsNull(MidB(Null, 1)), VarType(AscB("A")), VarType(LenB("A"))
' expect: True True 2 3
On Error Resume Next
x = AscB("")
Test.Log Err.Number
' expect: 5
