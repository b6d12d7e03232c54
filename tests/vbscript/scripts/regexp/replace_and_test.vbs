' Test and Replace with the Global, IgnoreCase and Multiline flags and $-references.
Set re = New RegExp
re.Pattern = "(\w+) (\w+)"
Test.Log re.Replace("one two three four", "$2 $1"), re.Replace("ab cd", "[$&] $$ $3")
' expect: two one three four [ab cd] $ $3
re.Global = True
Test.Log re.Replace("one two three four", "$2-$1")
' expect: two-one four-three
re.Pattern = "^end"
Test.Log re.Test("END"), re.Test("line" & vbLf & "end")
' expect: False False
re.IgnoreCase = True
re.Multiline = True
Test.Log re.Test("END"), re.Test("line" & vbLf & "end"), re.Replace("End" & vbLf & "end", "x") = "x" & vbLf & "x"
' expect: True True True
re.Pattern = "(unclosed"
Test.Log re.Test("x")
' expect error: 5017 line 17
