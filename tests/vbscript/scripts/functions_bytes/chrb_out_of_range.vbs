' A byte code beyond 255 overflows, reported where it is made.
Test.Log AscB(ChrB(255))
' expect: 255
Test.Log ChrB(300)
' expect error: 6 line 4
