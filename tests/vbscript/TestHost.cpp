#include "TestHost.h"

#include "automation/Error.h"

namespace vbscript::testing {
namespace {

using automation::HasArg;
using automation::IsPut;
using automation::kInvokeMethod;
using automation::kInvokePropertyGet;
using automation::kInvokePropertyPut;
using automation::kInvokePropertyPutRef;
using automation::kParamArray;
using automation::PutValue;

constexpr uint32_t kGet = kInvokeMethod | kInvokePropertyGet;

// How a logged value reads: its text, or the subtype for values that have none.
Text Show(const Variant& v) {
  if (v.IsMissing()) return u"<missing>";
  if (v.IsNull()) return u"<null>";
  if (v.IsArray()) return u"<array>";
  if (v.IsObject()) return v.IsNothing() ? Text(u"<nothing>") : Text(u"<").append(v.RawObject()->TypeName()).append(u">");
  return v.ToText();
}

Variant Log(TestHost& self, uint32_t, Arguments args) {
  Text line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += u' ';
    line += Show(*args[i]);
  }
  self.log.push_back(std::move(line));
  return Variant();
}

Variant Value(TestHost& self, uint32_t kind, Arguments args) {
  if (IsPut(kind)) {
    self.value = PutValue(args);
    return Variant();
  }
  return self.value;
}

Variant ObjectMember(TestHost& self, uint32_t kind, Arguments args) {
  if (IsPut(kind)) {
    self.object = PutValue(args).ToObject();
    return Variant();
  }
  return Variant(self.object);
}

// Twice(x): doubles its by-reference argument and returns the new value.
Variant Twice(TestHost&, uint32_t, Arguments args) {
  *args[0] = Variant(args[0]->ToDouble() * 2);
  return *args[0];
}

Variant Swap(TestHost&, uint32_t, Arguments args) {
  std::swap(*args[0], *args[1]);
  return Variant();
}

// Optional(a, [b]): "a" or "a|b", "<missing>" where b was left out.
Variant Optional(TestHost&, uint32_t, Arguments args) {
  Text out = args[0]->ToText();
  out += u"|";
  out += HasArg(args, 1) ? args[1]->ToText() : Text(u"<missing>");
  return Variant(out);
}

// Join(separator, items...): every argument after the first, joined.
Variant JoinAll(TestHost&, uint32_t, Arguments args) {
  Text out;
  for (size_t i = 1; i < args.size(); ++i) {
    if (i > 1) out += args[0]->ToText();
    out += Show(*args[i]);
  }
  return Variant(out);
}

// Fail(number, [description]) raises from the host.
Variant Fail(TestHost&, uint32_t, Arguments args) {
  Text description = HasArg(args, 1) ? args[1]->ToText() : Text();
  throw automation::Error(args[0]->ToLong(), description, u"TestHost");
}

Variant Items(TestHost&, uint32_t, Arguments) {
  auto items = automation::MakeRef<automation::Collection>();
  items->Add(Variant(u"a"));
  items->Add(Variant(u"b"));
  items->Add(Variant(u"c"));
  return Variant(automation::Ref<automation::Object>(items));
}

Variant Child(TestHost& self, uint32_t, Arguments) {
  if (!self.child) self.child = automation::MakeRef<TestHost>();
  return Variant(automation::Ref<automation::Object>(self.child));
}

Variant Calls(TestHost& self, uint32_t, Arguments) { return Variant(++self.calls); }

}  // namespace

const automation::DispatchTable<TestHost>& TestHost::Table() {
  static const automation::DispatchTable<TestHost> table(
      {
          {u"Log", kInvokeMethod, 0, kParamArray, Log},
          {u"Value", kGet | kInvokePropertyPut, 0, 0, Value},
          {u"Object", kGet | kInvokePropertyPutRef, 0, 0, ObjectMember},
          {u"Twice", kInvokeMethod, 1, 1, Twice},
          {u"Swap", kInvokeMethod, 2, 2, Swap},
          {u"Optional", kInvokeMethod, 1, 2, Optional},
          {u"Join", kInvokeMethod, 1, kParamArray, JoinAll},
          {u"Fail", kInvokeMethod, 1, 2, Fail},
          {u"Items", kGet, 0, 0, Items},
          {u"Child", kGet, 0, 0, Child},
          {u"Calls", kGet, 0, 0, Calls},
      },
      u"Value");
  return table;
}

}  // namespace vbscript::testing
