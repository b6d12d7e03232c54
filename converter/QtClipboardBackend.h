#pragma once
// The desktop clipboard behind the conversion object's VBClipboard.
#include "vindral/Library.h"

class QtClipboardBackend : public vindral::ClipboardBackend {
 public:
  void Clear() override;
  automation::Text GetText() override;
  void SetText(const automation::Text& text) override;
  bool HasText() override;
};
