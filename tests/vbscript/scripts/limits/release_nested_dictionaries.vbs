' Nested Dictionaries go without a recursion as deep as their nesting.
' Slow to build under the sanitizers: more time than the default limit.
' timeout: 60000
Set outer = CreateObject("Scripting.Dictionary")
Set d = outer
For i = 1 To 200000
  Set inner = CreateObject("Scripting.Dictionary")
  d.Add "inner", inner
  Set d = inner
Next
Set d = Nothing
Set inner = Nothing
Set outer = Nothing
Test.Log "dictionaries released"
' expect: dictionaries released
