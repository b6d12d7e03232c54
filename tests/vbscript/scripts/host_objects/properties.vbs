' Property let, set and get; the default member.
Test.Value = 5
Test.Log Test.Value, Test
' expect: 5 <TestHost>
x = Test
Test.Log x + 1
' expect: 6
Set Test.Object = Test.Child
Test.Log TypeName(Test.Object), Test.Object Is Test.Child
' expect: TestHost True
Test.Child.Value = "chained"
Test.Log Test.Child.Value
' expect: chained
Test.Log Test.Calls, Test.Calls()
' expect: 1 2
