' Numbers, strings, dates, bracketed names, continuations, comments, case.
Test.Log &HFF, &H10, &O17, &17, 1.5E2, .5, 2.5e-1
' expect: 255 16 15 15 150 0.5 0.25
Test.Log TypeName(&HFFFF), &HFFFF, &HFFFF&, &H8000, TypeName(&H10000)
' expect: Integer -1 65535 -32768 Long
Test.Log TypeName(32767), TypeName(32768), TypeName(2147483648), TypeName(1.0)
' expect: Integer Long Double Double
Test.Log "say ""hi""", Len("")
' expect: say "hi" 0
Dim [my var] : [my var] = 3 : Test.Log [my var]
' expect: 3
x = 1 + _
    2
Test.Log x ' a trailing comment
' expect: 3
Rem a whole-line remark
Test.Log Year(#12/18/2026#), Month(#12/18/2026#)
' expect: 2026 12
TEST.LOG "case" : test.log "insensitive"
' expect: case
' expect: insensitive
