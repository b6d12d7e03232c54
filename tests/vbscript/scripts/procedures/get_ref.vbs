Function Twice(n) : Twice = n * 2 : End Function
Set f = GetRef("Twice")
Test.Log f(21), TypeName(f)
' expect: 42 Object
