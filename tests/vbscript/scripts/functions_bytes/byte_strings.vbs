' Byte functions count and cut the two bytes of every UTF-16 unit, low byte first.
s = "a€Ωb"
Test.Log LenB(s), Len(s), AscB(MidB(s, 3)), AscB(MidB(s, 4)), MidB(s, 5, 2), LeftB(s, 4), RightB(s, 2)
' expect: 8 4 172 32 Ω a€ b
Test.Log LenB("abc"), MidB("abc", 3, 2), InStrB("abc", "b"), TypeName(AscB("A")), InStrB(1, "xAxa", "a", vbTextCompare)
' expect: 6 b 3 Byte 3
Test.Log AscW(MidB("ab", 2, 2)), InStrB("abc", ChrW(25088)), AscB(ChrB(200))
' expect: 25088 2 200
Test.Log IsNull(LenB(Null)), IsNull(MidB(Null, 1)), VarType(AscB("A")), VarType(LenB("A"))
' expect: True True 17 3
On Error Resume Next
x = AscB("")
Test.Log Err.Number
' expect: 5
