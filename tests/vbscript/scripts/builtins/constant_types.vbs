' The vb* constants are Integers; colours and the larger flags are Longs.
Test.Log TypeName(vbMonday), TypeName(vbYesNo), TypeName(vbEmpty), TypeName(vbTextCompare)
' expect: Integer Integer Integer Integer
Test.Log TypeName(vbRed), TypeName(vbMsgBoxSetForeground), TypeName(vbObjectError), TypeName(vbCrLf)
' expect: Long Long Long String
