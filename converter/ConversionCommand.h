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

// Whether the text after the last "." of `path` is exactly frm, bas, cls, ctl or vb.
bool HasAcceptedExtension(vindral::Convert& convert, const QString& path);

// Sets the input and options, runs the chosen script and converts; returns the document.
automation::Text RunConversion(vindral::Convert& convert, const ConversionRequest& request);

// Writes the document to the output path in the code page, never over the input file.
void SaveDocument(const ConversionRequest& request, automation::TextView document);

// "Error N: description", and for a script error the script file and line.
QString DescribeFailure(const automation::Error& error);
