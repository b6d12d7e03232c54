' The time limit reaches code run by Execute.
' timeout: 100
On Error Resume Next
Execute "Do : Loop"
Test.Log "never"
' expect error: -2147467260 line 4
