' An instance handed to a host is an automation object like any other.
Class Greeter
  Public Function Hello(who)
    Hello = "hello " & who
  End Function
  Public Items(2)
End Class
Set g = New Greeter
Set Test.Object = g
Test.Log Test.Object.Hello("host"), UBound(Test.Object.Items)
' expect: hello host 2
g.Items(1) = "one"
Test.Log g.Items(1)
' expect: one
