#pragma once
// The standard font object: Name (the default member), Size, Bold, Italic, Underline, Strikethrough,
// Weight and Charset.
#include "automation/DispatchTable.h"

namespace automation {

class Font : public Dispatchable<Font> {
 public:
  static constexpr const char16_t* kTypeName = u"Font";
  static const DispatchTable<Font>& Table();

  const Text& Name() const noexcept { return name_; }
  void SetName(Text name) { name_ = std::move(name); }
  double Size() const noexcept { return size_; }
  void SetSize(double size);  // error 5 unless 0 < size <= 2160
  bool Bold() const noexcept { return weight_ >= 700; }
  void SetBold(bool bold) noexcept { weight_ = bold ? 700 : 400; }
  bool Italic() const noexcept { return italic_; }
  void SetItalic(bool v) noexcept { italic_ = v; }
  bool Underline() const noexcept { return underline_; }
  void SetUnderline(bool v) noexcept { underline_ = v; }
  bool Strikethrough() const noexcept { return strikethrough_; }
  void SetStrikethrough(bool v) noexcept { strikethrough_ = v; }
  int16_t Weight() const noexcept { return weight_; }
  void SetWeight(int16_t w) noexcept { weight_ = w; }
  int16_t Charset() const noexcept { return charset_; }
  void SetCharset(int16_t c) noexcept { charset_ = c; }

 private:
  Text name_;
  double size_ = 10;
  bool italic_ = false;
  bool underline_ = false;
  bool strikethrough_ = false;
  int16_t weight_ = 400;
  int16_t charset_ = 0;
};

}  // namespace automation
