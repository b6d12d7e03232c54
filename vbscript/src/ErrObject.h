#pragma once
// The script's Err object: the last error caught under On Error Resume Next, and Err.Raise.
#include "automation/DispatchTable.h"

namespace vbscript {

class ErrObject : public automation::Dispatchable<ErrObject> {
 public:
  static constexpr const char16_t* kTypeName = u"ErrObject";
  static const automation::DispatchTable<ErrObject>& Table();

  void Set(const automation::Error& error);
  void Clear();
  // Err.Raise: throws the error it describes.
  [[noreturn]] void Raise(automation::Arguments args);

  int32_t number = 0;
  automation::Text description;
  automation::Text source;
  automation::Text helpFile;
  int32_t helpContext = 0;

 private:
  bool raisedHelp_ = false;  // the error being raised is Err.Raise's: Set keeps its help fields
};

}  // namespace vbscript
