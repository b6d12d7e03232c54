#pragma once
// The library side of the Convert button: from the window's choices to a delivered document.
#include <QString>

#include "automation/Error.h"
#include "automation/Text.h"

namespace vindral {
class Convert;
}

// What the main window's controls say when "Convert" is clicked.
struct ConversionRequest {
  bool fromFile = false;     // "VB file:" rather than "Text:"
  QString inputPath;
  QString typedText;
  QString fontName;
  QString tabReplacement;
  QString script;            // file name in the Scripts folder
  bool separator = true;     // "Procedure Seperator"
  bool lineNumbers = false;  // "Line numbers"
  bool toFile = false;       // "Save to:" rather than "Show result in form"
  QString outputPath;
};

// Whether the text after the last "." of `path` is frm, bas, cls, ctl or vb, in any letter case.
bool HasAcceptedExtension(vindral::Convert& convert, const QString& path);
// The same test without a conversion object, for a file dropped on the window.
bool HasAcceptedExtension(const QString& path);

// Sets the input and options, runs the chosen script and converts; returns the document.
automation::Text RunConversion(vindral::Convert& convert, const ConversionRequest& request);

// Writes the document to the output path in UTF-8, never over the input file.
void SaveDocument(const ConversionRequest& request, automation::TextView document);

// "Error N: description", and for a script error the script file and line. A script stopped for
// running too long is said to be so.
QString DescribeFailure(const automation::Error& error);

// What is wrong with the request before anything runs, or an empty text.
QString RefuseRequest(const ConversionRequest& request);
