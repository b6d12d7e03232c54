Const Greeting = "hello", Answer = 42, Below = -1.5
Test.Log Greeting, Answer, Below, TypeName(Answer)
' expect: hello 42 -1.5 Integer
Sub UseConst()
  Const Local = "inside"
  Test.Log Greeting, Local
End Sub
UseConst
' expect: hello inside
Greeting = "changed"
' expect error: 501 line 10
