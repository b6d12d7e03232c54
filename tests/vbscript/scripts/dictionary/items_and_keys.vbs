' Scripting.Dictionary: Add, the settable default Item, Exists, Keys, Items, Key, Remove, Count.
Set colours = CreateObject("Scripting.Dictionary")
colours.Add "keyword", "blue"
colours("comment") = "green"
colours.Item("string") = "red"
Set colours.Item("host") = Test
Test.Log colours.Count, colours("keyword"), colours.Item("comment"), TypeName(colours("host")), TypeName(colours)
' expect: 4 blue green TestHost Dictionary
For Each name In colours
  Test.Log name
Next
' expect: keyword
' expect: comment
' expect: string
' expect: host
keys = colours.Keys
items = colours.Items
Test.Log UBound(keys), keys(2), items(1), colours.Exists("string"), colours.Exists("STRING")
' expect: 3 string green True False
' Reading a missing key adds it, empty.
Test.Log IsEmpty(colours("missing")), colours.Count
' expect: True 5
colours.Key("missing") = "found"
colours.Remove "host"
Test.Log colours.Exists("found"), colours.Exists("missing"), colours.Count
' expect: True False 4
colours.RemoveAll
Test.Log colours.Count
' expect: 0
Set names = CreateObject("Scripting.Dictionary")
names.CompareMode = vbTextCompare
names.Add "Dim", 1
Test.Log names.Exists("DIM"), names("dim")
' expect: True 1
