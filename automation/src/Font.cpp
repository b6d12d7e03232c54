#include "automation/Font.h"

namespace automation {

void Font::SetSize(double size) {
  if (!(size > 0 && size <= 2160)) Raise(errors::InvalidProcedureCall);
  size_ = size;
}

namespace {

template <class Get, class Set>
Variant BoolMember(Font& f, uint32_t kind, Arguments a, Get get, Set set) {
  if (IsPut(kind)) {
    (f.*set)(PutValue(a).ToBool());
    return Variant();
  }
  return Variant((f.*get)());
}

}  // namespace

const DispatchTable<Font>& Font::Table() {
  constexpr uint32_t kGetLet = kInvokeMethod | kInvokePropertyGet | kInvokePropertyPut;
  static const DispatchTable<Font> table(
      {
          {u"Name", kGetLet, 0, 0,
           [](Font& f, uint32_t kind, Arguments a) {
             if (IsPut(kind)) {
               f.SetName(PutValue(a).ToText());
               return Variant();
             }
             return Variant(f.Name());
           }},
          {u"Size", kGetLet, 0, 0,
           [](Font& f, uint32_t kind, Arguments a) {
             if (IsPut(kind)) {
               f.SetSize(PutValue(a).ToDouble());
               return Variant();
             }
             return Variant(f.Size());
           }},
          {u"Bold", kGetLet, 0, 0,
           [](Font& f, uint32_t k, Arguments a) { return BoolMember(f, k, a, &Font::Bold, &Font::SetBold); }},
          {u"Italic", kGetLet, 0, 0,
           [](Font& f, uint32_t k, Arguments a) { return BoolMember(f, k, a, &Font::Italic, &Font::SetItalic); }},
          {u"Underline", kGetLet, 0, 0,
           [](Font& f, uint32_t k, Arguments a) {
             return BoolMember(f, k, a, &Font::Underline, &Font::SetUnderline);
           }},
          {u"Strikethrough", kGetLet, 0, 0,
           [](Font& f, uint32_t k, Arguments a) {
             return BoolMember(f, k, a, &Font::Strikethrough, &Font::SetStrikethrough);
           }},
          {u"Weight", kGetLet, 0, 0,
           [](Font& f, uint32_t kind, Arguments a) {
             if (IsPut(kind)) {
               f.SetWeight(PutValue(a).ToInteger());
               return Variant();
             }
             return Variant(f.Weight());
           }},
          {u"Charset", kGetLet, 0, 0,
           [](Font& f, uint32_t kind, Arguments a) {
             if (IsPut(kind)) {
               f.SetCharset(PutValue(a).ToInteger());
               return Variant();
             }
             return Variant(f.Charset());
           }},
      },
      u"Name");
  return table;
}

}  // namespace automation
