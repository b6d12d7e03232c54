' Execute gives a Matches collection of Match objects: Value (default), FirstIndex, Length, SubMatches.
Set re = New RegExp
re.Pattern = "(\w+)@(\w+)(\.org)?"
re.Global = True
Set found = re.Execute("mail ann@home or bob@work.org")
Test.Log found.Count, found(1) & "", found.Item(0).Value, TypeName(found), TypeName(found(0))
' expect: 2 bob@work.org ann@home IMatchCollection2 IMatch2
For Each m In found
  Test.Log m.FirstIndex, m.Length, m.SubMatches.Count, m.SubMatches(0), m.SubMatches(1), "[" & m.SubMatches(2) & "]"
Next
' expect: 5 8 3 ann home []
' expect: 17 12 3 bob work [.org]
re.Global = False
Test.Log re.Execute("a@b c@d").Count, re.Execute("none").Count
' expect: 1 0
Set re2 = CreateObject("VBScript.RegExp")
re2.Pattern = "\d"
Test.Log re2.Execute("a7")(0).FirstIndex
' expect: 1
x = found(2)
' expect error: 5 line 20
