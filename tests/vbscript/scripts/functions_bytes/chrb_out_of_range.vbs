' A byte code beyond 255 is an invalid call, reported where it is made.
Test.Log ChrB(255)
' expect: ÿ
Test.Log ChrB(256)
' expect error: 5 line 4
