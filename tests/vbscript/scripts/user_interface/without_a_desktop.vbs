' With no user interface installed, MsgBox only writes its prompt and answers vbOK; InputBox takes
' its default.
answer = MsgBox("Overwrite the file?", vbYesNo + vbQuestion, "Convert")
Test.Log answer = vbOK, VarType(answer)
' expect: True 2
MsgBox "as a statement"
Call MsgBox("through Call", vbOKOnly)
Test.Log "[" & InputBox("Your name?", "Convert", "Ada") & "]", "[" & InputBox("Your name?") & "]"
' expect: [Ada] []
