/*
 * Carries one conversion from a filled-in request to a finished document, on a conversion object
 * that the caller supplies and may use again. RunConversion only returns the document and
 * SaveDocument writes it in a separate step, so the same result can be shown, saved or both. The
 * extension tests and RefuseRequest belong before RunConversion, which does not repeat them.
 * Library errors pass through to the caller, who can word them with DescribeFailure.
 */
#include "ConversionCommand.h"

#include <vector>

#include "QtText.h"
#include "automation/Ref.h"
#include "vindral/Convert.h"
#include "vindral/InputText.h"
#include "vindral/OutputFile.h"
#include "vindral/StringBuilder.h"
#include "vbscript/ScriptControl.h"

using automation::Text;

namespace {

void SetInput(vindral::Convert& convert, const ConversionRequest& request) {
  // A new builder for each run, so text from an earlier conversion with the same object cannot
  // come before this input.
  auto input = automation::MakeRef<vindral::StringBuilder>();
  convert.SetStringInput(input);
  if (request.fromFile) {
    vindral::AppendInputFile(*input, ToText(request.inputPath));
    convert.SetFileName(ToText(request.inputPath));
  } else {
    // Qt's plain text ends lines with LF; the colorizer ends a line only at CR LF.
    convert.StringInput()->Append(vindral::WithCrLfLineEnds(ToText(request.typedText)));
    convert.SetFileName(u"Input");
  }
}

}  // namespace

namespace {

bool IsAccepted(std::u16string_view extension) { return vindral::IsSourceExtension(extension); }

}  // namespace

bool HasAcceptedExtension(vindral::Convert& convert, const QString& path) {
  return IsAccepted(convert.GetFileName(automation::Variant(ToText(path)), u"."));
}

bool HasAcceptedExtension(const QString& path) {
  // Without a dot the position is -1 and the path is refused. For Form1.frm it is 5 and frm is
  // tested; for my.proj/readme the text tested is proj/readme, which is no accepted extension.
  const qsizetype dot = path.lastIndexOf('.');
  return dot >= 0 && IsAccepted(ToText(path.mid(dot + 1)));
}

Text RunConversion(vindral::Convert& convert, const ConversionRequest& request) {
  SetInput(convert, request);
  convert.Font()->SetName(ToText(request.fontName));
  convert.SetTabReplacement(ToText(request.tabReplacement));
  // The font and tab text are in place before the script runs.
  convert.InitializeCode(ToText(request.script));
  // After the script, which may set its own default, so that the check box decides.
  convert.SetSeperator(request.separator);
  convert.SetLineNumbers(request.lineNumbers);
  convert.ConvertCode();
  return convert.StringOutput()->ToString();
}

void SaveDocument(const ConversionRequest& request, automation::TextView document) {
  // Stays empty for typed text, where there is no input file to protect from being overwritten.
  std::vector<Text> inputs;
  if (request.fromFile) inputs.push_back(ToText(request.inputPath));
  vindral::WriteOutputFile(ToText(request.outputPath), document, inputs);
}

QString DescribeFailure(const automation::Error& error) {
  // The engine's own text speaks of the script control, which the user never sees.
  const QString description = error.Number() == vbscript::kTimeoutError
                                  ? QString("The conversion script ran longer than its time limit and was stopped.")
                                  : ToQString(error.Description());
  QString message = QString("Error %1: %2").arg(error.Number()).arg(description);
  if (!error.File().empty() || error.Line() > 0) {
    message += QString("\n\nScript: %1").arg(ToQString(error.File()));
    if (error.Line() > 0) message += QString(", line %1").arg(error.Line());
    if (error.Column() > 0) message += QString(", column %1").arg(error.Column());
    if (!error.LineText().empty()) message += QString("\n%1").arg(ToQString(error.LineText()));
  }
  return message;
}

QString RefuseRequest(const ConversionRequest& request) {
  if (request.toFile && request.outputPath.isEmpty())
    return "No file was given under \"Save to:\". Type the path of the document to write, or choose it with Browse.";
  return QString();
}
