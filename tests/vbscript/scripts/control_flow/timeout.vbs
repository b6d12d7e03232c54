' An endless loop ends at the control's Timeout; On Error Resume Next does not swallow it.
' timeout: 100
On Error Resume Next
Do
Loop
Test.Log "never"
' expect error: -2147467260 line 4
