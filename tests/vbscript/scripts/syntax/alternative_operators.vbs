' =>, =< and >< are other spellings of >=, <= and <>.
Test.Log 3 => 3, 2 => 3, 3 =< 2, 2 =< 2, 1 >< 2, 2 >< 2
' expect: True False False True True False
If 5 => 4 Then Test.Log "if"
' expect: if
