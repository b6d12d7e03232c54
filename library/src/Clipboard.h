#pragma once
// The clipboard object that VBClipboard hands to scripts: Clear, GetText, SetText, GetFormat.
// It talks to the backend the host program installed, or to an in-process clipboard.
#include <memory>

#include "automation/DispatchTable.h"
#include "vindral/Library.h"

namespace vindral {

class Clipboard : public automation::Dispatchable<Clipboard> {
 public:
  static constexpr const char16_t* kTypeName = u"Clipboard";
  static const automation::DispatchTable<Clipboard>& Table();

  explicit Clipboard(std::shared_ptr<ClipboardBackend> backend) : backend_(std::move(backend)) {}

  void Clear() { backend_->Clear(); }
  // Only the text format (1) is kept; other formats read as empty and GetFormat answers false.
  automation::Text GetText(int32_t format = kTextFormat);
  void SetText(const automation::Text& text, int32_t format = kTextFormat);
  bool GetFormat(int32_t format);

  static constexpr int32_t kTextFormat = 1;

 private:
  std::shared_ptr<ClipboardBackend> backend_;
};

// The backend in use now: the installed one, else the in-process clipboard.
std::shared_ptr<ClipboardBackend> CurrentClipboardBackend();

}  // namespace vindral
