' Fixed, dynamic and multi-dimensional arrays; ReDim [Preserve]; Erase; value semantics.
Dim a(2), m(1, 2), d()
a(0) = "x" : a(2) = "z"
Test.Log UBound(a), a(0), IsEmpty(a(1)), a(2)
' expect: 2 x True z
m(1, 2) = 12
Test.Log UBound(m, 1), UBound(m, 2), m(1, 2)
' expect: 1 2 12
ReDim d(1)
d(0) = "keep" : d(1) = "me"
ReDim Preserve d(3)
Test.Log UBound(d), d(0), d(1), IsEmpty(d(3))
' expect: 3 keep me True
ReDim d(0)
Test.Log IsEmpty(d(0))
' expect: True
b = a
b(0) = "copy"
Test.Log a(0), b(0)
' expect: x copy
Erase a
Test.Log UBound(a), IsEmpty(a(0))
' expect: 2 True
Dim n : n = 2
ReDim e(n, n)
e(2, 2) = "corner"
Test.Log UBound(e, 2), e(2, 2)
' expect: 2 corner
