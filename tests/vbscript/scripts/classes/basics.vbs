' Script classes: fields, methods, properties, Me, Class_Initialize / Class_Terminate.
Class Counter
  Private count
  Public Name
  Private Sub Class_Initialize()
    count = 0
    Name = "unnamed"
  End Sub
  Private Sub Class_Terminate()
    Test.Log "terminated " & Name
  End Sub
  Public Sub Add(n)
    count = count + n
  End Sub
  Public Property Get Value()
    Value = count
  End Property
  Public Property Let Value(v)
    If v < 0 Then Err.Raise 5
    count = v
  End Property
  Public Function Twice()
    Twice = Me.Value * 2
  End Function
  Function Describe()
    Describe = Name & "=" & Value
  End Function
End Class
Set c = New Counter
c.Add 3
c.Add 4
Test.Log c.Value, c.Twice(), TypeName(c), IsObject(c)
' expect: 7 14 Counter True
c.Value = 10
c.Name = "ten"
Test.Log c.Describe
' expect: ten=10
Set d = c
Set c = Nothing
Test.Log "still held"
Set d = Nothing
' expect: still held
' expect: terminated ten
