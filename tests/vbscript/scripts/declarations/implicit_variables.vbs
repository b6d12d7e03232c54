' Without Option Explicit a new name is a variable: global at top level, local in a procedure.
g = "global"
Sub Touch()
  Test.Log g
  g = "changed"
  onlyHere = "local"
End Sub
Touch
' expect: global
Test.Log g, IsEmpty(onlyHere)
' expect: changed True
Sub ReadsLater()
  Test.Log later
End Sub
later = "assigned after the procedure was compiled"
ReadsLater
' expect: assigned after the procedure was compiled
