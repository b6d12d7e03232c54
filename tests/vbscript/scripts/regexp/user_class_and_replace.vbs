' The built-in RegExp is an IRegExp2; a Boolean replacement is its number; a script class of that name replaces it.
Set re = New RegExp
re.Pattern = "b"
Test.Log TypeName(re), re.Replace("abc", True), re.Replace("abc", False)
' expect: IRegExp2 a-1c a0c
ExecuteGlobal "Class RegExp : Public Function Test(s) : Test = ""mine "" & s : End Function : End Class"
Set mine = New RegExp
Test.Log TypeName(mine), mine.Test("x")
' expect: RegExp mine x
