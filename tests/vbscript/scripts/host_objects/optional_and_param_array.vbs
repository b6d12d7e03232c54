Test.Log Test.Optional("a"), Test.Optional("a", "b"), Test.Optional("a", )
' expect: a|<missing> a|b a|<missing>
Test.Log Test.Join("-", 1, 2, 3), Test.Join("+", "x"), "[" & Test.Join(",") & "]"
' expect: 1-2-3 x []
Test.Log
' expect: 
Test.Log , "after a gap"
' expect: <missing> after a gap
