Class Value
  Public Default Property Let Content(v)
  End Property
End Class
' expect error: 1058 line 2
