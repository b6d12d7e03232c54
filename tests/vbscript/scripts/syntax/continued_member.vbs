' A line continuation before ".member" continues the member chain.
Class Node
  Public count
  Public Function Self()
    count = count + 1
    Set Self = Me
  End Function
End Class
Set o = New Node
o.Self() _
  .Self()
Test.Log o.count
' expect: 2
Set p = o.Self _
  .Self _
  .Self
Test.Log o.count
' expect: 5
