Sub S()
  Exit For
End Sub
' expect error: 1039 line 2
