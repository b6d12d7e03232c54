' Booleans convert as all bits set; "#TRUE#" and "#FALSE#" are Booleans; a Single meets a Double as a Single.
Test.Log CByte(True), CByte(False), TypeName(Round(True)), Round(True), CSng(0.1) = 0.1, CDbl(CSng(0.1)) = 0.1
' expect: 255 0 Boolean True True False
Test.Log CBool("#TRUE#"), CBool("#false#"), Not "#FALSE#"
' expect: True False True
If "#TRUE#" Then Test.Log "condition"
' expect: condition
