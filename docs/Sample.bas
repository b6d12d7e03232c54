Attribute VB_Name = "Sample"
Option Explicit

' Finds a resource by its number; "not found" is an error.
Public Function ResourceText(ByVal ResID As Long) As String
    Dim s As String
    s = LoadResString(ResID)
    If Len(s) = 0 Then
        Err.Raise 5, Description:="Resource '" & ResID & "' not found"
    End If
    ResourceText = Left$(s, 80) & String$(3, ".")
End Function

Sub Main()
10  Rem said by the "greeter"
    Debug.Print ResourceText(101): Rem "Hello, it's me"
    MsgBox "She said ""hi"" & left", vbInformation
End Sub
