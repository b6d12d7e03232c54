notAnObject = 5
notAnObject.Member = 1
' expect error: 424 line 2
