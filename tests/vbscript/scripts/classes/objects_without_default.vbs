' Unary + leaves an object as it is; a Property Let given a default-less object receives the object.
Class Plain
  Public name
End Class
Class Holder
  Public got
  Public Property Let Item(v)
    If IsObject(v) Then got = "object " & v.name Else got = "value " & v
  End Property
End Class
Set p = New Plain
p.name = "p"
Test.Log TypeName(+p), +5, -(+2)
' expect: Plain 5 -2
Set h = New Holder
h.Item = p
Test.Log h.got
' expect: object p
h.Item = 3
Test.Log h.got
' expect: value 3
On Error Resume Next
h.got = p
Test.Log Err.Number
' expect: 438
