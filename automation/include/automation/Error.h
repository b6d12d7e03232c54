#pragma once
// Numbered run-time errors, carried as C++ exceptions from callee to caller.
#include <cstdint>
#include <exception>
#include <string>

#include "automation/Text.h"

namespace automation {

namespace errors {
// Run-time errors of the automation run time (and of VBScript, which uses the same numbers).
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t OutOfMemory = 7;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t ArrayFixedOrLocked = 10;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t OutOfStringSpace = 14;
inline constexpr int32_t CantPerformOperation = 17;
inline constexpr int32_t OutOfStackSpace = 28;
inline constexpr int32_t SubOrFunctionNotDefined = 35;
inline constexpr int32_t BadFileNameOrNumber = 52;
inline constexpr int32_t FileNotFound = 53;
inline constexpr int32_t BadFileMode = 54;
inline constexpr int32_t FileAlreadyOpen = 55;
inline constexpr int32_t DeviceIOError = 57;
inline constexpr int32_t FileAlreadyExists = 58;
inline constexpr int32_t DiskFull = 61;
inline constexpr int32_t InputPastEndOfFile = 62;
inline constexpr int32_t TooManyFiles = 67;
inline constexpr int32_t DeviceUnavailable = 68;
inline constexpr int32_t PermissionDenied = 70;
inline constexpr int32_t DiskNotReady = 71;
inline constexpr int32_t CantRenameWithDifferentDrive = 74;
inline constexpr int32_t PathFileAccessError = 75;
inline constexpr int32_t PathNotFound = 76;
inline constexpr int32_t ObjectVariableNotSet = 91;
inline constexpr int32_t ForLoopNotInitialized = 92;
inline constexpr int32_t InvalidPatternString = 93;
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t ObjectRequired = 424;
inline constexpr int32_t CantCreateObject = 429;
inline constexpr int32_t ClassDoesNotSupportAutomation = 430;
inline constexpr int32_t FileNameOrClassNotFound = 432;
inline constexpr int32_t ObjectDoesNotSupportMember = 438;
inline constexpr int32_t AutomationError = 440;
inline constexpr int32_t ObjectDoesNotSupportAction = 445;
inline constexpr int32_t NamedArgumentsNotSupported = 446;
inline constexpr int32_t ArgumentNotOptional = 449;
inline constexpr int32_t WrongNumberOfArguments = 450;
inline constexpr int32_t NotACollection = 451;
inline constexpr int32_t InvalidOrdinal = 452;
inline constexpr int32_t KeyAlreadyAssociated = 457;
inline constexpr int32_t UnsupportedVariableType = 458;
inline constexpr int32_t ObjectDoesNotSupportEvents = 459;
inline constexpr int32_t InvalidClipboardFormat = 460;
inline constexpr int32_t NameRedefined = 1041;
}  // namespace errors

// The standard description of a run-time or script-engine error number; "Unknown runtime error" otherwise.
Text StandardDescription(int32_t number);

// A numbered run-time error. `source` names who raised it; file, line and column are filled in
// where the error comes from a script (line and column count from 1; 0 means unknown).
class Error : public std::exception {
 public:
  explicit Error(int32_t number);
  Error(int32_t number, Text description, Text source = {});

  int32_t Number() const noexcept { return number_; }
  const Text& Description() const noexcept { return description_; }
  const Text& Source() const noexcept { return source_; }
  void SetSource(Text source) { source_ = std::move(source); }

  const Text& File() const noexcept { return file_; }
  int32_t Line() const noexcept { return line_; }
  int32_t Column() const noexcept { return column_; }
  const Text& LineText() const noexcept { return lineText_; }
  void SetLocation(Text file, int32_t line, int32_t column, Text lineText);
  void SetFile(Text file) { file_ = std::move(file); }

  // UTF-8 "description (error N)" for std::exception users.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  void Refresh();

  int32_t number_;
  Text description_;
  Text source_;
  Text file_;
  int32_t line_ = 0;
  int32_t column_ = 0;
  Text lineText_;
  std::string what_;
};

// Raises `number` with its standard description.
[[noreturn]] void Raise(int32_t number);
[[noreturn]] void Raise(int32_t number, Text description);

// 32-bit arithmetic that raises error 6 instead of wrapping.
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSub(int32_t a, int32_t b);
int32_t CheckedMul(int32_t a, int32_t b);

}  // namespace automation
