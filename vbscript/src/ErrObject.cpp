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

// Failure codes raised as numbers that stand for VBScript's own errors.
struct FailureCode {
  uint32_t code;
  int32_t error;
};
constexpr FailureCode kFailureCodes[] = {
    {0x8007000Eu, 7},    // E_OUTOFMEMORY
    {0x80070057u, 5},    // E_INVALIDARG
    {0x80004001u, 445},  // E_NOTIMPL
    {0x80004002u, 430},  // E_NOINTERFACE
    {0x80020003u, 438},  // DISP_E_MEMBERNOTFOUND
    {0x80020005u, 13},   // DISP_E_TYPEMISMATCH
    {0x80020006u, 438},  // DISP_E_UNKNOWNNAME
    {0x8002000Au, 6},    // DISP_E_OVERFLOW
    {0x8002000Bu, 9},    // DISP_E_BADINDEX
    {0x8002000Eu, 450},  // DISP_E_BADPARAMCOUNT
    {0x8002000Fu, 449},  // DISP_E_PARAMNOTOPTIONAL
    {0x80020012u, 11},   // DISP_E_DIVBYZERO
};

int32_t ScriptErrorOf(int32_t raised) {
  const auto code = static_cast<uint32_t>(raised);
  // The script engine's own facility carries the error number in its low word.
  if ((code & 0xFFFF0000u) == 0x800A0000u) return static_cast<int32_t>(code & 0xFFFFu);
  for (const FailureCode& f : kFailureCodes)
    if (f.code == code) return f.error;
  return raised;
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
  if (!raisedHelp_) {
    helpFile.clear();
    helpContext = 0;
  }
  raisedHelp_ = false;
}

void ErrObject::Clear() {
  number = 0;
  description.clear();
  source.clear();
  helpFile.clear();
  helpContext = 0;
}

// Arguments left out take what Err still holds from an error not cleared, else the defaults.
void ErrObject::Raise(Arguments args) {
  int32_t raised = args[0]->ToLong();
  if (raised == 0 || raised > 65535) automation::Raise(automation::errors::InvalidProcedureCall);
  raised = ScriptErrorOf(raised);
  const bool held = number != 0;
  automation::Text raisedSource = automation::HasArg(args, 1) ? args[1]->ToText()
                                  : held && !source.empty() ? source
                                                            : automation::Text(kRuntimeErrorSource);
  automation::Text raisedDescription = automation::HasArg(args, 2) ? args[2]->ToText()
                                       : held && !description.empty() ? description
                                                                      : automation::StandardDescription(raised);
  helpFile = automation::HasArg(args, 3) ? args[3]->ToText() : held ? helpFile : automation::Text();
  helpContext = automation::HasArg(args, 4) ? args[4]->ToLong() : held ? helpContext : 0;
  raisedHelp_ = true;
  throw automation::Error(raised, std::move(raisedDescription), std::move(raisedSource));
}

}  // namespace vbscript
