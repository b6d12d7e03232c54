' Dim in a class is public; properties with arguments; a default method; Me and Is.
Class Grid
  Dim cells(2)
  Private sum
  Public Default Function Cell(i)
    Cell = cells(i)
  End Function
  Public Property Let At(i, v)
    cells(i) = v
    sum = sum + v
  End Property
  Public Property Get At(i)
    At = cells(i)
  End Property
  Public Property Get Total()
    Total = sum
  End Property
  Public Function Self()
    Set Self = Me
  End Function
End Class
Set g = New Grid
g.At(1) = 5
g.At(2) = 7
g.cells(0) = "zero"
Test.Log g(1), g.At(2), g.Total, g.cells(0), UBound(g.cells)
' expect: 5 7 12 zero 2
Set h = New Grid
Test.Log g.Self Is g, g Is h, g Is Nothing, IsEmpty(h.Total), TypeName(g.Self)
' expect: True False False True Grid
Test.Log g.At(3)
' expect error: 9 line 13
