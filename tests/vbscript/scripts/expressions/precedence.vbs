Test.Log -3 ^ 2, 2 ^ 3 ^ 2, 2 ^ -1
' expect: 9 64 0.5
Test.Log 1 + 2 * 3, 10 Mod 3 * 2, 7 \ 2 * 2, 7 \ 2 Mod 2, 2 * 3 \ 4
' expect: 7 4 1 1 1
Test.Log 1 + 2 & 3, "a" & 1 + 1
' expect: 33 a2
Test.Log Not 1 = 2, True Or False And False, 1 < 2 = True
' expect: True True True
Test.Log True Xor True Or True, False Imp False, 5 Eqv 3
' expect: False True -7
Test.Log -(2 + 3) * 2, - -1, 8 / 4 / 2
' expect: -10 1 1
