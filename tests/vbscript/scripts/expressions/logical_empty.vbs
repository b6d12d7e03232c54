' The logical operators take Empty as a Long 0; a Byte stays a Byte.
Test.Log TypeName(Empty And Empty), TypeName(Not Empty), TypeName(CInt(5) Or Empty), Not Empty
' expect: Long Long Long -1
Test.Log CByte(170) Imp Null, TypeName(CByte(170) Imp Null), IsNull(True Imp Null), False Imp Null
' expect: 85 Byte True True
Test.Log TypeName(CByte(1) And CByte(3)), TypeName(True Xor False)
' expect: Byte Boolean
