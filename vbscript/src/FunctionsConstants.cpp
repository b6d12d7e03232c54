// The vb* constants. Numeric constants are Longs, as the language's own type library declares them.
#include <vector>

#include "FunctionsSupport.h"

namespace vbscript::builtins {
namespace {

ConstantDef Long(const char16_t* name, int32_t value) { return {name, Variant(value)}; }
ConstantDef String(const char16_t* name, Text value) { return {name, Variant(std::move(value))}; }

std::vector<ConstantDef> MakeConstants() {
  return {
      // Characters.
      String(u"vbCr", u"\r"),
      String(u"vbLf", u"\n"),
      String(u"vbCrLf", u"\r\n"),
      String(u"vbNewLine", u"\r\n"),
      String(u"vbTab", u"\t"),
      String(u"vbFormFeed", u"\f"),
      String(u"vbVerticalTab", u"\v"),
      String(u"vbNullChar", Text(1, u'\0')),
      String(u"vbNullString", Text()),
      // Comparison.
      Long(u"vbBinaryCompare", 0),
      Long(u"vbTextCompare", 1),
      Long(u"vbDatabaseCompare", 2),
      // Days and weeks.
      Long(u"vbUseSystemDayOfWeek", 0),
      Long(u"vbSunday", 1),
      Long(u"vbMonday", 2),
      Long(u"vbTuesday", 3),
      Long(u"vbWednesday", 4),
      Long(u"vbThursday", 5),
      Long(u"vbFriday", 6),
      Long(u"vbSaturday", 7),
      Long(u"vbUseSystem", 0),
      Long(u"vbFirstJan1", 1),
      Long(u"vbFirstFourDays", 2),
      Long(u"vbFirstFullWeek", 3),
      // Date formats.
      Long(u"vbGeneralDate", 0),
      Long(u"vbLongDate", 1),
      Long(u"vbShortDate", 2),
      Long(u"vbLongTime", 3),
      Long(u"vbShortTime", 4),
      // Tristate.
      Long(u"vbUseDefault", -2),
      Long(u"vbTrue", -1),
      Long(u"vbFalse", 0),
      // Colours (&HBBGGRR).
      Long(u"vbBlack", 0x000000),
      Long(u"vbRed", 0x0000FF),
      Long(u"vbGreen", 0x00FF00),
      Long(u"vbYellow", 0x00FFFF),
      Long(u"vbBlue", 0xFF0000),
      Long(u"vbMagenta", 0xFF00FF),
      Long(u"vbCyan", 0xFFFF00),
      Long(u"vbWhite", 0xFFFFFF),
      // VarType results.
      Long(u"vbEmpty", 0),
      Long(u"vbNull", 1),
      Long(u"vbInteger", 2),
      Long(u"vbLong", 3),
      Long(u"vbSingle", 4),
      Long(u"vbDouble", 5),
      Long(u"vbCurrency", 6),
      Long(u"vbDate", 7),
      Long(u"vbString", 8),
      Long(u"vbObject", 9),
      Long(u"vbError", 10),
      Long(u"vbBoolean", 11),
      Long(u"vbVariant", 12),
      Long(u"vbDataObject", 13),
      Long(u"vbDecimal", 14),
      Long(u"vbByte", 17),
      Long(u"vbArray", 8192),
      // MsgBox buttons, icons, defaults, modality and results.
      Long(u"vbOKOnly", 0),
      Long(u"vbOKCancel", 1),
      Long(u"vbAbortRetryIgnore", 2),
      Long(u"vbYesNoCancel", 3),
      Long(u"vbYesNo", 4),
      Long(u"vbRetryCancel", 5),
      Long(u"vbCritical", 16),
      Long(u"vbQuestion", 32),
      Long(u"vbExclamation", 48),
      Long(u"vbInformation", 64),
      Long(u"vbDefaultButton1", 0),
      Long(u"vbDefaultButton2", 256),
      Long(u"vbDefaultButton3", 512),
      Long(u"vbDefaultButton4", 768),
      Long(u"vbApplicationModal", 0),
      Long(u"vbSystemModal", 4096),
      Long(u"vbMsgBoxHelpButton", 16384),
      Long(u"vbMsgBoxSetForeground", 65536),
      Long(u"vbMsgBoxRight", 524288),
      Long(u"vbMsgBoxRtlReading", 1048576),
      Long(u"vbOK", 1),
      Long(u"vbCancel", 2),
      Long(u"vbAbort", 3),
      Long(u"vbRetry", 4),
      Long(u"vbIgnore", 5),
      Long(u"vbYes", 6),
      Long(u"vbNo", 7),
      // Base of the error numbers that objects raise.
      Long(u"vbObjectError", static_cast<int32_t>(0x80040000u)),
  };
}

}  // namespace

std::span<const ConstantDef> ConstantTable() {
  static const std::vector<ConstantDef> constants = MakeConstants();
  return constants;
}

}  // namespace vbscript::builtins
