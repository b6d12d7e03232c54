#include "ErrObject.h"

#include "SourceText.h"

namespace vbscript {
namespace {

using automation::Arguments;
using automation::IsPut;
using automation::PutValue;
using automation::Variant;

constexpr uint32_t kGet = automation::kInvokeMethod | automation::kInvokePropertyGet;
constexpr uint32_t kGetPut = kGet | automation::kInvokePropertyPut;

Variant TextMember(automation::Text& field, uint32_t kind, Arguments args) {
  if (IsPut(kind)) field = PutValue(args).ToText();
  return Variant(field);
}

Variant LongMember(int32_t& field, uint32_t kind, Arguments args) {
  if (IsPut(kind)) field = PutValue(args).ToLong();
  return Variant(field);
}

}  // namespace

const automation::DispatchTable<ErrObject>& ErrObject::Table() {
  static const automation::DispatchTable<ErrObject> table(
      {
          {u"Number", kGetPut, 0, 0, [](ErrObject& e, uint32_t k, Arguments a) { return LongMember(e.number, k, a); }},
          {u"Description", kGetPut, 0, 0,
           [](ErrObject& e, uint32_t k, Arguments a) { return TextMember(e.description, k, a); }},
          {u"Source", kGetPut, 0, 0, [](ErrObject& e, uint32_t k, Arguments a) { return TextMember(e.source, k, a); }},
          {u"HelpFile", kGetPut, 0, 0,
           [](ErrObject& e, uint32_t k, Arguments a) { return TextMember(e.helpFile, k, a); }},
          {u"HelpContext", kGetPut, 0, 0,
           [](ErrObject& e, uint32_t k, Arguments a) { return LongMember(e.helpContext, k, a); }},
          {u"Raise", automation::kInvokeMethod, 1, 5,
           [](ErrObject& e, uint32_t, Arguments a) -> Variant { e.Raise(a); }},
          {u"Clear", automation::kInvokeMethod, 0, 0,
           [](ErrObject& e, uint32_t, Arguments) {
             e.Clear();
             return Variant();
           }},
      },
      u"Number");
  return table;
}

void ErrObject::Set(const automation::Error& error) {
  number = error.Number();
  description = error.Description();
  source = error.Source().empty() ? automation::Text(kRuntimeErrorSource) : error.Source();
  helpFile.clear();
  helpContext = 0;
}

void ErrObject::Clear() {
  number = 0;
  description.clear();
  source.clear();
  helpFile.clear();
  helpContext = 0;
}

void ErrObject::Raise(Arguments args) {
  int32_t raised = args[0]->ToLong();
  if (raised == 0) automation::Raise(automation::errors::InvalidProcedureCall);
  automation::Text raisedSource = automation::HasArg(args, 1) ? args[1]->ToText() : automation::Text(kRuntimeErrorSource);
  automation::Text raisedDescription =
      automation::HasArg(args, 2) ? args[2]->ToText() : automation::StandardDescription(raised);
  throw automation::Error(raised, std::move(raisedDescription), std::move(raisedSource));
}

}  // namespace vbscript
