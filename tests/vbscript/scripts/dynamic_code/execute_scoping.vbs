' Execute runs in the current scope: inside a procedure its new names are locals of that call.
' ExecuteGlobal always runs at global level.
Dim shared
Sub Work()
  Dim v
  v = 1
  Execute "v = v + 1 : fresh = 10 : shared = ""from Work"""
  Execute "Dim declared : declared = fresh * 2"
  ExecuteGlobal "madeGlobal = IsEmpty(v)"
  Test.Log v, Eval("fresh"), Eval("declared"), Eval("madeGlobal")
End Sub
Work
' expect: 2 10 20 True
' A second call starts without the first call's names.
Sub Again()
  Test.Log IsEmpty(Eval("fresh")), IsEmpty(Eval("declared"))
End Sub
Again
' expect: True True
Test.Log shared, IsEmpty(fresh), IsEmpty(declared), madeGlobal
' expect: from Work True True True
Execute "topLevel = 5"
ExecuteGlobal "Sub Defined(x) : Test.Log ""defined "" & x : End Sub"
Defined topLevel
' expect: defined 5
' Inside a class method Execute sees the instance's members.
Class Holder
  Private value
  Public Function Run(code)
    Execute code
    Run = value
  End Function
End Class
Set h = New Holder
Test.Log h.Run("value = ""set by code""")
' expect: set by code
