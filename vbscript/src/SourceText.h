#pragma once
// One unit of script text (an AddCode block, an Eval expression ...) with its line index, so that
// errors can name the line and show its text.
#include <cstdint>
#include <vector>

#include "automation/Error.h"
#include "automation/Text.h"

namespace vbscript {

using automation::Text;
using automation::TextView;

class SourceText {
 public:
  // Text that a script built at run time (Execute, ExecuteGlobal, Eval) has no place in the
  // script's file: its errors are placed at the statement in the script that ran it.
  enum class Origin : uint8_t { Script, RunTimeText };

  explicit SourceText(TextView text, Origin origin = Origin::Script);

  TextView Text() const noexcept { return text_; }
  bool IsRunTimeText() const noexcept { return origin_ == Origin::RunTimeText; }
  // The text of line `line` (from 1) without its line end; empty outside the text.
  TextView Line(int32_t line) const;

  // Fills in the location of `error` unless it already has one or this is run-time text.
  void Locate(automation::Error& error, int32_t line, int32_t column) const;

 private:
  automation::Text text_;
  std::vector<uint32_t> lineStarts_;
  Origin origin_;
};

// A compilation error at a place in the text.
[[noreturn]] void RaiseCompileError(int32_t number, const SourceText& source, int32_t line, int32_t column);

inline constexpr const char16_t* kCompileErrorSource = u"Microsoft VBScript compilation error";
inline constexpr const char16_t* kRuntimeErrorSource = u"Microsoft VBScript runtime error";

}  // namespace vbscript
