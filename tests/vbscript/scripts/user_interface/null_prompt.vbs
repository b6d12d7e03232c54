' A Null prompt is no text to show.
Test.Log InputBox("Colour?", , "red")
' expect: red
MsgBox Null
' expect error: 94 line 4
