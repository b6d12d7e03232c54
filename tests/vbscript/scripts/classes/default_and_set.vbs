Class Box
  Private item
  Public Default Property Get Content()
    If IsObject(item) Then Set Content = item Else Content = item
  End Property
  Public Property Let Content(v)
    item = v
  End Property
  Public Property Set Content(o)
    Set item = o
  End Property
End Class
Set b = New Box
b.Content = "text"
Test.Log b & "", b.Content
' expect: text text
Set b.Content = Test.Child
Test.Log TypeName(b.Content)
' expect: TestHost
' Let takes default values all the way down: Box's Content, then the host's Value.
Test.Child.Value = "child value"
Test.Value = b
Test.Log Test.Value
' expect: child value
