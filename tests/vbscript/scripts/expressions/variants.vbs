' Subtypes, promotion and Null propagation.
Test.Log "1" + 2, "a" + "b", 1 & 2, TypeName("1" + 2)
' expect: 3 ab 12 Double
Test.Log TypeName(32767 + 1), TypeName(2147483647 + 1), TypeName(1 + 1), TypeName(5 / 1)
' expect: Long Double Integer Double
Test.Log IsNull(Null + 1), "x" & Null, IsNull(Null & Null), IsNull(Null = Null)
' expect: True x True True
Test.Log Empty + 1, Empty & "s", IsEmpty(Empty), Empty = 0, Empty = ""
' expect: 1 s True True True
Test.Log 10 < 9, "10" < "9", 10 < "9", True = -1
' expect: False True False True
Test.Log TypeName(Nothing), TypeName(Null), TypeName(Empty), TypeName(True)
' expect: Nothing Null Empty Boolean
