' Built-ins reached through the engine, and the services the interpreter provides itself.
Test.Log Len("abc"), Mid("abcdef", 2, 3), UCase("x"), Replace("a-b", "-", "+"), Join(Split("1,2,3", ","), "|")
' expect: 3 bcd X a+b 1|2|3
a = Array(1, 2, 3)
Test.Log UBound(a), IsArray(a), IsArray(1), Len(vbCrLf), TypeName(a)
' expect: 2 True False 2 Variant()
x = 5
Test.Log Eval("x * 2"), Eval("x = 5")
' expect: 10 True
Execute "y = x + 1"
ExecuteGlobal "Function Later(n) : Later = n + 100 : End Function"
Test.Log y, Later(1)
' expect: 6 101
Function InProc()
  Dim local : local = 7
  InProc = Eval("local * 3")
End Function
Test.Log InProc()
' expect: 21
Set d = CreateObject("Scripting.Dictionary")
d.Add "k", "v"
Test.Log d.Count, d("k"), IsObject(d), IsObject(x)
' expect: 1 v True False
Set o = CreateObject("No.Such.Class")
' expect error: 429 line 24
