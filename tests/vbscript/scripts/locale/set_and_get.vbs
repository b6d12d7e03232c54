' SetLocale takes an id or a name and returns the id it replaces; unknown ones are 447.
Test.Log GetLocale(), SetLocale("fr-fr"), GetLocale()
' expect: 1033 1033 1036
Test.Log SetLocale(1031), SetLocale("en_GB"), GetLocale(), SetLocale(0), GetLocale()
' expect: 1036 1031 2057 2057 1033
On Error Resume Next
SetLocale 9999
Test.Log Err.Number, Err.Description, GetLocale()
' expect: 447 Object doesn't support current locale setting 1033
Err.Clear
SetLocale "xx-yy"
Test.Log Err.Number, GetLocale()
' expect: 447 1033
