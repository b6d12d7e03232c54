#include "SourceText.h"

namespace vbscript {

SourceText::SourceText(TextView text, Origin origin) : text_(text), origin_(origin) {
  lineStarts_.push_back(0);
  for (size_t i = 0; i < text_.size(); ++i) {
    char16_t c = text_[i];
    if (c == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n') ++i;
    if (c == u'\r' || c == u'\n') lineStarts_.push_back(static_cast<uint32_t>(i + 1));
  }
}

TextView SourceText::Line(int32_t line) const {
  if (line < 1 || static_cast<size_t>(line) > lineStarts_.size()) return {};
  size_t begin = lineStarts_[static_cast<size_t>(line - 1)];
  size_t end = begin;
  while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
  return TextView(text_).substr(begin, end - begin);
}

void SourceText::Locate(automation::Error& error, int32_t line, int32_t column) const {
  if (error.Line() != 0 || origin_ == Origin::RunTimeText) return;
  error.SetLocation(error.File(), line, column, automation::Text(Line(line)));
}

void RaiseCompileError(int32_t number, const SourceText& source, int32_t line, int32_t column) {
  automation::Error error(number, {}, kCompileErrorSource);
  source.Locate(error, line, column);
  throw error;
}

}  // namespace vbscript
