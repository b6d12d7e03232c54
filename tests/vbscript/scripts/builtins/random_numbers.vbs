' The generator starts from the language's seed; Randomize changes the running seed.
Test.Log Rnd(0), Rnd(0) = Rnd(0)
' expect: 0.01953125 True
Randomize 5 : a = Rnd() : Randomize 5 : b = Rnd()
Test.Log a <> b
' expect: True
c = Rnd(-2) : d = Rnd() : e = Rnd(-2)
Test.Log c = e, c <> d
' expect: True True
