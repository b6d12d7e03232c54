// The vb* constants. Numeric constants are Integers where the value fits, as scripts see them;
// colours and the larger flags are Longs.
#include <vector>

#include "FunctionsSupport.h"

namespace vbscript::builtins {
namespace {

ConstantDef Long(const char16_t* name, int32_t value) { return {name, Variant(value)}; }
ConstantDef Integer(const char16_t* name, int32_t value) {
  if (value < INT16_MIN || value > INT16_MAX) return Long(name, value);
  return {name, Variant(static_cast<int16_t>(value))};
}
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
      Integer(u"vbBinaryCompare", 0),
      Integer(u"vbTextCompare", 1),
      Integer(u"vbDatabaseCompare", 2),
      // Days and weeks.
      Integer(u"vbUseSystemDayOfWeek", 0),
      Integer(u"vbSunday", 1),
      Integer(u"vbMonday", 2),
      Integer(u"vbTuesday", 3),
      Integer(u"vbWednesday", 4),
      Integer(u"vbThursday", 5),
      Integer(u"vbFriday", 6),
      Integer(u"vbSaturday", 7),
      Integer(u"vbUseSystem", 0),
      Integer(u"vbFirstJan1", 1),
      Integer(u"vbFirstFourDays", 2),
      Integer(u"vbFirstFullWeek", 3),
      // Date formats.
      Integer(u"vbGeneralDate", 0),
      Integer(u"vbLongDate", 1),
      Integer(u"vbShortDate", 2),
      Integer(u"vbLongTime", 3),
      Integer(u"vbShortTime", 4),
      // Tristate.
      Integer(u"vbUseDefault", -2),
      Integer(u"vbTrue", -1),
      Integer(u"vbFalse", 0),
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
      Integer(u"vbEmpty", 0),
      Integer(u"vbNull", 1),
      Integer(u"vbInteger", 2),
      Integer(u"vbLong", 3),
      Integer(u"vbSingle", 4),
      Integer(u"vbDouble", 5),
      Integer(u"vbCurrency", 6),
      Integer(u"vbDate", 7),
      Integer(u"vbString", 8),
      Integer(u"vbObject", 9),
      Integer(u"vbError", 10),
      Integer(u"vbBoolean", 11),
      Integer(u"vbVariant", 12),
      Integer(u"vbDataObject", 13),
      Integer(u"vbDecimal", 14),
      Integer(u"vbByte", 17),
      Integer(u"vbArray", 8192),
      // MsgBox buttons, icons, defaults, modality and results.
      Integer(u"vbOKOnly", 0),
      Integer(u"vbOKCancel", 1),
      Integer(u"vbAbortRetryIgnore", 2),
      Integer(u"vbYesNoCancel", 3),
      Integer(u"vbYesNo", 4),
      Integer(u"vbRetryCancel", 5),
      Integer(u"vbCritical", 16),
      Integer(u"vbQuestion", 32),
      Integer(u"vbExclamation", 48),
      Integer(u"vbInformation", 64),
      Integer(u"vbDefaultButton1", 0),
      Integer(u"vbDefaultButton2", 256),
      Integer(u"vbDefaultButton3", 512),
      Integer(u"vbDefaultButton4", 768),
      Integer(u"vbApplicationModal", 0),
      Integer(u"vbSystemModal", 4096),
      Integer(u"vbMsgBoxHelpButton", 16384),
      Integer(u"vbMsgBoxSetForeground", 65536),
      Integer(u"vbMsgBoxRight", 524288),
      Integer(u"vbMsgBoxRtlReading", 1048576),
      Integer(u"vbOK", 1),
      Integer(u"vbCancel", 2),
      Integer(u"vbAbort", 3),
      Integer(u"vbRetry", 4),
      Integer(u"vbIgnore", 5),
      Integer(u"vbYes", 6),
      Integer(u"vbNo", 7),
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
