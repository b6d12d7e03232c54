Set a = Test.Child
Set b = Test.Child
Set c = Nothing
Test.Log a Is b, a Is Test, c Is Nothing, Nothing Is Nothing, TypeName(a)
' expect: True False True True TestHost
x = 1 Is Nothing
' expect error: 424 line 6
