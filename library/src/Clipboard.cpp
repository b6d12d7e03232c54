#include "Clipboard.h"

#include <mutex>

namespace vindral {

using automation::Arguments;
using automation::Text;
using automation::Variant;

namespace {

class InProcessClipboard : public ClipboardBackend {
 public:
  void Clear() override {
    text_.clear();
    hasText_ = false;
  }
  Text GetText() override { return text_; }
  void SetText(const Text& text) override {
    text_ = text;
    hasText_ = true;
  }
  bool HasText() override { return hasText_; }

 private:
  Text text_;
  bool hasText_ = false;
};

std::mutex& BackendMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ClipboardBackend>& InstalledBackend() {
  static std::shared_ptr<ClipboardBackend> backend;
  return backend;
}

std::shared_ptr<ClipboardBackend> InProcessBackend() {
  static const std::shared_ptr<ClipboardBackend> backend = std::make_shared<InProcessClipboard>();
  return backend;
}

// Only the text format is kept; other formats are no error, they just hold nothing.
void CheckFormat(int32_t format) {
  if (format < 1 || format > 0xFFFF) automation::Raise(automation::errors::InvalidClipboardFormat);
}

int32_t FormatArg(Arguments a, size_t i) {
  return automation::HasArg(a, i) ? a[i]->ToLong() : Clipboard::kTextFormat;
}

}  // namespace

void SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend) {
  std::lock_guard lock(BackendMutex());
  InstalledBackend() = std::move(backend);
}

std::shared_ptr<ClipboardBackend> CurrentClipboardBackend() {
  std::lock_guard lock(BackendMutex());
  return InstalledBackend() ? InstalledBackend() : InProcessBackend();
}

Text Clipboard::GetText(int32_t format) {
  CheckFormat(format);
  return format == kTextFormat ? backend_->GetText() : Text();
}

void Clipboard::SetText(const Text& text, int32_t format) {
  CheckFormat(format);
  if (format == kTextFormat) backend_->SetText(text);
}

bool Clipboard::GetFormat(int32_t format) {
  CheckFormat(format);
  return format == kTextFormat && backend_->HasText();
}

const automation::DispatchTable<Clipboard>& Clipboard::Table() {
  using namespace automation;
  static const DispatchTable<Clipboard> table({
      {u"Clear", kInvokeMethod, 0, 0,
       [](Clipboard& c, uint32_t, Arguments) {
         c.Clear();
         return Variant();
       }},
      {u"GetData", kInvokeMethod | kInvokePropertyGet, 0, 1,
       [](Clipboard&, uint32_t, Arguments) -> Variant { Raise(errors::InvalidClipboardFormat); }},
      {u"GetFormat", kInvokeMethod | kInvokePropertyGet, 1, 1,
       [](Clipboard& c, uint32_t, Arguments a) { return Variant(c.GetFormat(a[0]->ToLong())); }},
      {u"GetText", kInvokeMethod | kInvokePropertyGet, 0, 1,
       [](Clipboard& c, uint32_t, Arguments a) { return Variant(c.GetText(FormatArg(a, 0))); }},
      {u"SetData", kInvokeMethod, 1, 2,
       [](Clipboard&, uint32_t, Arguments) -> Variant { Raise(errors::InvalidClipboardFormat); }},
      {u"SetText", kInvokeMethod, 1, 2,
       [](Clipboard& c, uint32_t, Arguments a) {
         c.SetText(a[0]->ToText(), FormatArg(a, 1));
         return Variant();
       }},
  });
  return table;
}

}  // namespace vindral
