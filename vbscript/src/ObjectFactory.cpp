#include "ObjectFactory.h"

#include "Dictionary.h"
#include "RegExp.h"
#include "automation/TextCase.h"
#include "vbscript/ScriptControl.h"

namespace vbscript {

using automation::EqualsNoCase;
using automation::Object;
using automation::Ref;
using automation::TextView;

Ref<Object> CreateObjectByProgId(TextView progId) {
  if (EqualsNoCase(progId, u"Scripting.Dictionary")) return Ref<Object>(new Dictionary);
  if (EqualsNoCase(progId, u"VBScript.RegExp")) return Ref<Object>(new RegExp);
  if (EqualsNoCase(progId, u"MSScriptControl.ScriptControl")) return Ref<Object>(automation::MakeRef<ScriptControl>());
  return nullptr;
}

Ref<Object> CreateBuiltinClass(TextView className) {
  if (EqualsNoCase(className, u"RegExp")) return Ref<Object>(new RegExp);
  return nullptr;
}

}  // namespace vbscript
