' Not may be the right operand of an operator.
Test.Log 5 > Not 0, False = Not True, 1 + Not 0, Not 1 = Not 1
' expect: True True 0 True
x = 3 And Not 1
Test.Log x
' expect: 2
