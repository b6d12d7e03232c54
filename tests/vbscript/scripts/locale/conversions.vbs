' Under a locale, CStr, the C* functions, FormatNumber and date texts follow its separators and order.
SetLocale 1031
Test.Log "x" & 2.5 & "|" & 7 & "|" & #2/5/2021#
' expect: x2,5|7|05.02.2021
Test.Log CStr(2.5), FormatNumber(9876.5, 1), FormatPercent(0.125, 1), CDbl("1.234,5") = 1234.5, CStr(7)
' expect: 2,5 9.876,5 12,5% True 7
Test.Log FormatCurrency(9876.5) = "9.876,50" & ChrW(160) & ChrW(8364)
' expect: True
Test.Log IsNumeric("2,5"), IsNumeric("1.234,5"), IsNumeric("2,5x"), IsDate("31.12.2020")
' expect: True True False True
Test.Log CStr(#2/5/2021#), CStr(#2/5/2021 13:04:05#), Month(CDate("5.2.2021")), Day(DateValue("5.2.2021"))
' expect: 05.02.2021 05.02.2021 13:04:05 2 5
SetLocale "fr-fr"
Test.Log Month(DateValue("2/5/2021")), CStr(#2/5/2021#)
' expect: 5 05/02/2021
Test.Log MonthName(1), MonthName(2, True), WeekdayName(1), WeekdayName(2, True, vbMonday)
' expect: janvier févr. dimanche mar.
SetLocale 1041
Test.Log CStr(#2/5/2021#), Month(CDate("2021/2/5")), Month(CDate("21/2/5"))
' expect: 2021/02/05 2 2
SetLocale 1033
Test.Log "x" & 2.5, FormatCurrency(2.5), MonthName(1), WeekdayName(1, True)
' expect: x2.5 $2.50 January Sun
Test.Log CStr(2.5), FormatNumber(9876.5, 1), Month(DateValue("2/5/2021")), CStr(#2/5/2021 1:04:05 PM#)
' expect: 2.5 9,876.5 2 2/5/2021 1:04:05 PM
